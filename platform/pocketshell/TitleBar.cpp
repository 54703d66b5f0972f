// The device's title bar: the strip across the top of the screen that names the full-screen window in
// front, as the device shows a dialog's caption in its navigation bar. One bar per full-screen
// window, owned by it (so it goes with it), never active, painted from the owner's caption.
#include "pocketshell/BarClasses.h"
#include "pocketshell/PocketShell.h"
#include "pocketshell/TitleText.h"
#include "screen/Screen.h"

#include <string>

namespace platform {
namespace {

constexpr wchar_t kTitleBarClass[] = L"VDeviceTitleBar";
constexpr wchar_t kTitleBarProperty[] = L"VDeviceTitleBar";
constexpr COLORREF kBarColour = RGB(16, 58, 112);
constexpr COLORREF kTextColour = RGB(255, 255, 255);

void Paint(HWND bar) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(bar, &paint);
    RECT client;
    GetClientRect(bar, &client);
    HBRUSH background = CreateSolidBrush(kBarColour);
    FillRect(dc, &client, background);
    DeleteObject(background);
    // The whole caption: a long path must not lose its end before it is fitted.
    HWND owner = GetWindow(bar, GW_OWNER);
    std::wstring caption(static_cast<size_t>(GetWindowTextLengthW(owner)) + 1, L'\0');
    caption.resize(
        static_cast<size_t>(GetWindowTextW(owner, caption.data(), static_cast<int>(caption.size()))));
    // Bold, about half the bar's height, whatever the screen's density.
    HFONT font = CreateTitleFont(client.bottom);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTextColour);
    RECT text = client;
    text.left += client.bottom / 3;
    text.right -= client.bottom / 3;
    caption = FitCaption(dc, caption, text.right - text.left);
    DrawTextW(dc, caption.c_str(), -1, &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(bar, &paint);
}

LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(bar);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_DESTROY:
        RemovePropW(GetWindow(bar, GW_OWNER), kTitleBarProperty);
        break;
    }
    return DefWindowProcW(bar, message, wParam, lParam);
}

} // namespace

HWND ShowTitleBar(HWND owner) {
    if (!IsWindow(owner)) return nullptr;
    HWND bar = static_cast<HWND>(GetPropW(owner, kTitleBarProperty));
    const int height = kTaskBarHeight * ScreenScale();
    if (!bar) {
        HINSTANCE module = PocketShellModule();
        if (!RegisterBarClass(kTitleBarClass, BarProc)) return nullptr;
        bar = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kTitleBarClass, L"", WS_POPUP, 0, 0,
                              ScreenWidth(), height, owner, nullptr, module, nullptr);
        if (!bar) return nullptr;
        SetPropW(owner, kTitleBarProperty, bar);
    }
    SetWindowPos(bar, nullptr, 0, 0, ScreenWidth(), height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(bar, nullptr, TRUE);
    return bar;
}

void RefreshTitleBar(HWND owner) {
    HWND bar = IsWindow(owner) ? static_cast<HWND>(GetPropW(owner, kTitleBarProperty)) : nullptr;
    if (bar) InvalidateRect(bar, nullptr, TRUE);
}

} // namespace platform
