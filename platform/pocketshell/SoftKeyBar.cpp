// The soft-key menu bar: a strip at the bottom of the screen with two keys, each a command or a popup
// menu taken from a menu resource.
#include "pocketshell/BarClasses.h"
#include "pocketshell/PocketShell.h"
#include "screen/Screen.h"

namespace platform {
namespace {

// The owner receives the keys' commands. The menu belongs to the bar and is destroyed at
// WM_NCDESTROY. pressed is the key drawn highlighted while its popup is open, or -1 for none.
struct BarState {
    HWND owner;
    HMENU menu;
    int pressed = -1;
};

BarState* StateOf(HWND bar) {
    return reinterpret_cast<BarState*>(GetWindowLongPtrW(bar, GWLP_USERDATA));
}

// Key 0 is the left half and any other key the right half. For example, a 240-pixel bar gives
// 0–120 and 120–240.
RECT KeyRect(HWND bar, int key) {
    RECT client;
    GetClientRect(bar, &client);
    const int half = client.right / 2;
    return RECT{key ? half : 0, 0, key ? client.right : half, client.bottom};
}

void Paint(HWND bar) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(bar, &paint);
    BarState* state = StateOf(bar);
    RECT client;
    GetClientRect(bar, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // With no state attached yet, only the background is painted.
    if (state) {
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        const int keys = GetMenuItemCount(state->menu);
        // At most two keys are drawn, however many top-level items the menu has.
        for (int key = 0; key < keys && key < 2; ++key) {
            wchar_t text[64] = L"";
            GetMenuStringW(state->menu, key, text, 64, MF_BYPOSITION);
            RECT rect = KeyRect(bar, key);
            if (state->pressed == key) FillRect(dc, &rect, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(state->pressed == key ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
            // DT_HIDEPREFIX drops the '&' from menu strings without underlining.
            DrawTextW(dc, text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_HIDEPREFIX);
        }
        SelectObject(dc, oldFont);
    }
    EndPaint(bar, &paint);
}

LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(bar);
        return 0;
    case WM_MOUSEACTIVATE:
        // A tap on a key leaves the window it serves active and its focus where it was.
        return MA_NOACTIVATE;
    case WM_LBUTTONUP: {
        RECT client;
        GetClientRect(bar, &client);
        // The x coordinate is read as signed, as client coordinates can be negative. The left half
        // presses key 0, the right half key 1.
        PressSoftKey(bar, static_cast<short>(LOWORD(lParam)) < client.right / 2 ? 0 : 1);
        return 0;
    }
    // WM_NCDESTROY is the last message the bar gets, so the menu and the state are freed here. The
    // pointer is cleared so nothing reads freed state afterwards.
    case WM_NCDESTROY:
        if (BarState* state = StateOf(bar)) {
            DestroyMenu(state->menu);
            delete state;
        }
        SetWindowLongPtrW(bar, GWLP_USERDATA, 0);
        break;
    }
    return DefWindowProcW(bar, message, wParam, lParam);
}

} // namespace

HWND CreateSoftKeyBar(HWND owner, HINSTANCE instance, UINT menuId) {
    HMENU menu = LoadMenuW(instance, MAKEINTRESOURCEW(menuId));
    HINSTANCE module = PocketShellModule();
    // The menu is loaded first, so it must be destroyed on every later failure path.
    if (!menu || !RegisterBarClass(kMenuBarClass, BarProc)) {
        if (menu) DestroyMenu(menu);
        return nullptr;
    }
    const int height = kMenuBarHeight * ScreenScale();
    HWND bar =
        CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kMenuBarClass, L"", WS_POPUP, 0,
                        ScreenHeight() - height, ScreenWidth(), height, owner, nullptr, module, nullptr);
    if (!bar) {
        DestroyMenu(menu);
        return nullptr;
    }
    // The state is attached only after creation, so messages during CreateWindowExW see none.
    SetWindowLongPtrW(bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new BarState{owner, menu}));
    // The bar never takes the focus from the window it serves.
    ShowWindow(bar, SW_SHOWNOACTIVATE);
    return bar;
}

HMENU SoftKeyMenu(HWND bar) {
    BarState* state = IsWindow(bar) ? StateOf(bar) : nullptr;
    return state ? state->menu : nullptr;
}

void PressSoftKey(HWND bar, int key) {
    BarState* state = IsWindow(bar) ? StateOf(bar) : nullptr;
    // Keys outside the menu's items, and disabled items, are ignored.
    if (!state || key < 0 || key >= GetMenuItemCount(state->menu)) return;
    if (GetMenuState(state->menu, key, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) return;
    HMENU popup = GetSubMenu(state->menu, key);
    if (!popup) {
        const UINT command = GetMenuItemID(state->menu, key);
        // An item without a submenu sends its command straight away, posted to the owner's queue.
        PostMessageW(state->owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
        return;
    }
    state->pressed = key;
    InvalidateRect(bar, nullptr, TRUE);
    RECT rect = KeyRect(bar, key);
    // Converted to screen coordinates, as TrackPopupMenu needs them.
    MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    const UINT command =
        TrackPopupMenu(popup, TPM_RETURNCMD | TPM_BOTTOMALIGN | (key ? TPM_RIGHTALIGN : TPM_LEFTALIGN),
                       key ? rect.right : rect.left, rect.top, 0, state->owner, nullptr);
    state->pressed = -1;
    InvalidateRect(bar, nullptr, TRUE);
    // A dismissed menu posts nothing. The highlight was cleared first in either case.
    if (command) PostMessageW(state->owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

} // namespace platform
