// Stand-in for the Pocket PC shell pieces the suite calls: full-screen dialogs, the soft-key menu bar,
// the soft input panel and its effect on the work area, tap-and-hold recognition.
#pragma once

#include <windows.h>

namespace platform {

// Heights of the device's title bar and soft-key bar at the 240-pixel design, scaled with the screen.
constexpr int kTaskBarHeight = 26;
constexpr int kMenuBarHeight = 26;
constexpr int kInputPanelHeight = 80;

// Class name of the soft-key bar window.
constexpr wchar_t kMenuBarClass[] = L"menu_worker";

// ---- Full-screen dialogs
constexpr DWORD kDialogDoneButton = 0x1;
constexpr DWORD kDialogFullScreen = 0x2;
constexpr DWORD kDialogNoMenuBar = 0x4;
// Places the dialog over the screen below the title bar, and above the soft-key bar unless it has
// none.
bool InitDialogFullScreen(HWND dialog, DWORD flags);

// ---- Title bar
// Shows the device's title bar at the top of the screen with the caption of `owner` (a full-screen
// window); made once per owner and destroyed with it. InitDialogFullScreen calls it.
HWND ShowTitleBar(HWND owner);
// Paints the bar again after the owner's caption changed.
void RefreshTitleBar(HWND owner);

// ---- Message boxes
// Button labels in the caller's language; a null label takes the English one.
struct MessageBoxLabels {
    const wchar_t* ok = nullptr;
    const wchar_t* yes = nullptr;
    const wchar_t* no = nullptr;
    const wchar_t* cancel = nullptr;
};
// A modal message box across the screen's width with the text wrapped to fit: MB_OK, MB_OKCANCEL,
// MB_YESNO or MB_YESNOCANCEL, an MB_ICON* picture, MB_TOPMOST. Answers IDOK, IDYES, IDNO or
// IDCANCEL (Escape answers No to a Yes/No question), 0 when it could not be shown.
int DeviceMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type,
                     const MessageBoxLabels* labels);

// ---- Soft-key menu bar
// A bar at the bottom of the screen with one key per top-level item of menu resource `menuId`
// (at most two): a command item sends WM_COMMAND to `owner`, a popup item opens its menu above the
// key. Destroyed with its owner. Null when the menu cannot be loaded.
HWND CreateSoftKeyBar(HWND owner, HINSTANCE instance, UINT menuId);
// The menu behind a soft-key bar (owned by the bar).
HMENU SoftKeyMenu(HWND bar);
// Presses key 0 or 1 as a tap would.
void PressSoftKey(HWND bar, int key);

// ---- Soft input panel
bool IsInputPanelUp();
void ShowInputPanel(bool up);
// The part of the screen not covered by the title bar, the soft-key bar and the input panel.
RECT VisibleDesktop();

// ---- Tap and hold
constexpr int kGestureContextMenu = 1000;
constexpr UINT kTapAndHoldMilliseconds = 500;
// Called on pen-down at `point` (client coordinates of `window`): watches the pen until it is
// lifted, moves away or has been held for kTapAndHoldMilliseconds. Returns kGestureContextMenu for
// a hold, 0 otherwise.
int RecognizeTapAndHold(HWND window, POINT point);

} // namespace platform
