// The skinned controls every deliverable can use: VProgressCtrl and VWebLink.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace common {

constexpr wchar_t kProgressClass[] = L"VProgressCtrl";
constexpr wchar_t kWebLinkClass[] = L"VWebLink";

constexpr UINT kRegisterProgress = 0x1;
constexpr UINT kRegisterWebLink = 0x2;
// Registers the classes asked for (once each) with the own module.
bool RegisterControlClasses(UINT which);
void UnregisterControlClasses();

// VProgressCtrl answers the progress-bar messages PBM_SETRANGE32, PBM_SETPOS (lParam 1: relative),
// PBM_STEPIT, PBM_GETRANGE (wParam non-zero: the minimum) and PBM_GETPOS.
// The filled width for a position, in 64-bit arithmetic; 0 when the range is empty.
int ProgressFillWidth(int position, int minimum, int maximum, int width);
int ProgressPercent(int position, int minimum, int maximum);

// VWebLink messages.
constexpr UINT kWebLinkSetColour = 32756; // wParam: background COLORREF
constexpr UINT kWebLinkSetTarget = 32757; // lParam: target text (up to 259 characters)
constexpr UINT kWebLinkGetTarget = 32758; // wParam: buffer size, lParam: buffer

} // namespace common
