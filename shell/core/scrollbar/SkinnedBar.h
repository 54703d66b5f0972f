// The skinned scroll bars of the touch list: small child windows of the list, painted from the
// skin's bar sections, that report a finger on them to the list with kMsgBarCommand (BarProtocol.h).
// The vertical bar can carry an index strip (letters, dates or sizes) and shows the bubble, a child
// of the list, with the label under the finger.
//
// A bar speaks the scroll-bar messages SBM_SETSCROLLINFO (wParam: redraw; lParam: SCROLLINFO*) and
// SBM_GETSCROLLINFO, and the messages below. It is made hidden; the list places, shows and hides it.
#pragma once

#include "BarProtocol.h"

#include <windows.h>

namespace shell {

class SkinTable;

constexpr wchar_t kSkinnedBarClass[] = L"VShellSkinBar";

// lParam: const SkinTable* (a bar table, DefaultBarTable's slots); the bar keeps a copy and repaints.
constexpr UINT kBarSetColours = WM_USER + 0x2D1;
// Answers the bar's thickness across in pixels: wider while the vertical bar carries a strip.
constexpr UINT kBarGetThickness = WM_USER + 0x2D2;
// Answers 1 while a finger is on the bar (the list keeps it shown then).
constexpr UINT kBarIsTouched = WM_USER + 0x2D3;

// Makes a hidden bar as a child of `list` with control id `id`. Null on failure.
HWND CreateSkinnedBar(HWND list, bool vertical, UINT id);

// Unregisters the bars' window class (when the library unloads).
void UnregisterSkinnedBarClass();

} // namespace shell
