// Full-screen dialogs: the device shows every dialog over the whole screen below its title bar.
#include "pocketshell/PocketShell.h"
#include "screen/Screen.h"

namespace platform {

bool InitDialogFullScreen(HWND dialog, DWORD flags) {
    if (!IsWindow(dialog)) return false;
    // The device's title bar carries the caption; the dialog itself has no frame.
    LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
    style &= ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME | DS_MODALFRAME);
    SetWindowLongPtrW(dialog, GWL_STYLE, style);
    LONG_PTR extended = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
    extended &= ~static_cast<LONG_PTR>(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
    SetWindowLongPtrW(dialog, GWL_EXSTYLE, extended);

    const int scale = ScreenScale();
    const int top = kTaskBarHeight * scale;
    int bottom = ScreenHeight();
    if (!(flags & kDialogNoMenuBar)) bottom -= kMenuBarHeight * scale;
    const bool placed = SetWindowPos(dialog, nullptr, 0, top, ScreenWidth(), bottom - top,
                                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED) != FALSE;
    ShowTitleBar(dialog);
    return placed;
}

} // namespace platform
