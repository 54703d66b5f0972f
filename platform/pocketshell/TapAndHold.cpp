// Tap-and-hold recognition: a pen held still for half a second asks for the context menu.
#include "pocketshell/PocketShell.h"
#include "screen/Screen.h"

#include <stdlib.h>

namespace platform {

int RecognizeTapAndHold(HWND window, POINT point) {
    if (!IsWindow(window)) return 0;
    const int tolerance = 5 * ScreenScale();
    const DWORD start = GetTickCount();
    SetCapture(window);
    int answer = kGestureContextMenu;
    for (;;) {
        // A lift or a move away ends the gesture and stays in the queue for the window; small moves
        // of a pen held down are dropped.
        MSG message;
        bool ended = false;
        while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) {
            if (message.message == WM_LBUTTONUP) {
                ended = true;
                break;
            }
            if (message.message == WM_MOUSEMOVE && message.hwnd == window) {
                const int x = static_cast<short>(LOWORD(message.lParam));
                const int y = static_cast<short>(HIWORD(message.lParam));
                if (abs(x - point.x) > tolerance || abs(y - point.y) > tolerance) {
                    ended = true;
                    break;
                }
            }
            PeekMessageW(&message, message.hwnd, message.message, message.message, PM_REMOVE);
        }
        if (ended) {
            answer = 0;
            break;
        }
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= kTapAndHoldMilliseconds) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kTapAndHoldMilliseconds - elapsed, QS_MOUSE);
    }
    if (GetCapture() == window) ReleaseCapture();
    return answer;
}

} // namespace platform
