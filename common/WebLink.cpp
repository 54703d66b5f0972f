// VWebLink: an underlined text that opens its target, or tells its parent, when tapped.
#include "Controls.h"
#include "Metrics.h"

#include <shellapi.h>
#include <string>

namespace common {
namespace {

// Per-window state kept in the first extra slot. The background brush is owned here and is deleted
// when replaced or on WM_NCDESTROY. An empty target turns a tap into a WM_COMMAND to the parent.
// `pressed` draws the text purple, and `penDown` holds from a button-down until its button-up.
struct LinkState {
    HBRUSH background = nullptr;
    std::wstring target;
    bool pressed = false;
    bool penDown = false;
};

LinkState* StateOf(HWND window) { return reinterpret_cast<LinkState*>(GetWindowLongPtrW(window, 0)); }

// Copies the link's own font, else its parent's, else the system font, with underline set. The
// caller deletes the font it gets.
HFONT UnderlinedFont(HWND window) {
    HFONT base = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (!base) base = reinterpret_cast<HFONT>(SendMessageW(GetParent(window), WM_GETFONT, 0, 0));
    if (!base) base = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    LOGFONTW font;
    GetObjectW(base, sizeof(font), &font);
    font.lfUnderline = TRUE;
    return CreateFontIndirectW(&font);
}

void Paint(HWND window, HDC dc, LinkState* state) {
    RECT client;
    GetClientRect(window, &client);
    // Without a colour set, the link is filled with the system window-colour brush.
    FillRect(dc, &client, state->background ? state->background : GetSysColorBrush(COLOR_WINDOW));
    wchar_t text[129];
    // Reads up to 128 characters, the most that WM_SETTEXT keeps.
    GetWindowTextW(window, text, 129);
    HFONT font = UnderlinedFont(window);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, state->pressed ? RGB(128, 0, 128) : RGB(0, 0, 255));
    // Uses the low two style bits: 1 centres, 2 right-aligns, and 0 or 3 left-align.
    const LONG style = GetWindowLongW(window, GWL_STYLE) & 3;
    const UINT align = style == 1 ? DT_CENTER : style == 2 ? DT_RIGHT : DT_LEFT;
    DrawTextW(dc, text, -1, &client, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The focus frame is an outline only, drawn with the null brush. It is a border-width
    // highlight line from platform 5 on and a one-pixel black line before that.
    if (GetFocus() == window) {
        HPEN pen = IsPlatform5OrLater() ? CreatePen(PS_SOLID, GetSystemMetrics(SM_CXBORDER), GetSysColor(COLOR_HIGHLIGHT))
                                        : CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, client.left, client.top, client.right, client.bottom);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

bool IsWebTarget(const std::wstring& target) {
    for (const wchar_t* scheme : {L"mailto:", L"http:", L"https:", L"ftp:"})
        if (_wcsnicmp(target.c_str(), scheme, wcslen(scheme)) == 0) return true;
    return false;
}

// An empty target sends WM_COMMAND with the control id and code 0. A target with a web scheme is
// opened by the shell, and any other target is passed to iexplore.exe as its argument.
void Activate(HWND window, LinkState* state) {
    if (state->target.empty()) {
        SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), 0), reinterpret_cast<LPARAM>(window));
    } else if (IsWebTarget(state->target)) {
        ShellExecuteW(window, L"open", state->target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else {
        ShellExecuteW(window, L"open", L"iexplore.exe", state->target.c_str(), nullptr, SW_SHOWNORMAL);
    }
}

bool Inside(HWND window, LPARAM lParam) {
    RECT client;
    GetClientRect(window, &client);
    // Goes through short so that a point left of or above the captured window stays negative and
    // counts as outside.
    POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return PtInRect(&client, point) != FALSE;
}

// Repaints only when the pressed state actually changes.
void SetPressed(HWND window, LinkState* state, bool pressed) {
    if (state->pressed == pressed) return;
    state->pressed = pressed;
    InvalidateRect(window, nullptr, TRUE);
}

LRESULT CALLBACK LinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LinkState* state = StateOf(window);
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(new LinkState));
        break;
    case WM_NCDESTROY:
        if (state && state->background) DeleteObject(state->background);
        delete state;
        SetWindowLongPtrW(window, 0, 0);
        break;
    case WM_SETTEXT: {
        // The text holds at most 128 characters.
        std::wstring text = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
        if (text.size() > 128) text.resize(128);
        // DefWindowProcW stores the shortened copy; a null text is stored as empty.
        LRESULT result = DefWindowProcW(window, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
        InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    case WM_PAINT:
        if (state) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            Paint(window, dc, state);
            EndPaint(window, &paint);
            return 0;
        }
        break;
    case WM_PRINTCLIENT:
        if (state) Paint(window, reinterpret_cast<HDC>(wParam), state);
        return 0;
    // Repaints to draw or remove the focus frame, then lets DefWindowProcW handle the focus
    // change.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, TRUE);
        break;
    case WM_GETDLGCODE:
        // Asks for all keys, so Enter reaches WM_KEYDOWN instead of being taken by the dialog
        // manager.
        return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN && state) {
            Activate(window, state);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        if (!state) break;
        // The capture keeps moves and the lift coming to the link after the pen leaves it.
        SetCapture(window);
        state->penDown = true;
        SetPressed(window, state, true);
        return 0;
    case WM_MOUSEMOVE:
        // While the pen is down, the link looks pressed only while the pen is over it.
        if (state && state->penDown) SetPressed(window, state, Inside(window, lParam));
        return 0;
    case WM_LBUTTONUP: {
        // A lift without a matching down seen here does nothing.
        if (!state || !state->penDown) return 0;
        state->penDown = false;
        ReleaseCapture();
        SetPressed(window, state, false);
        // Last: the parent may destroy the link while it handles the activation.
        if (Inside(window, lParam)) Activate(window, state);
        return 0;
    }
    // wParam is the COLORREF. The previous brush is deleted before the new one takes its place.
    case kWebLinkSetColour:
        if (!state) break;
        if (state->background) DeleteObject(state->background);
        state->background = CreateSolidBrush(static_cast<COLORREF>(wParam));
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case kWebLinkSetTarget:
        if (!state) break;
        state->target = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
        // Keeps at most 259 characters. A null lParam clears the target, so that taps notify the
        // parent again.
        if (state->target.size() > 259) state->target.resize(259);
        return 0;
    case kWebLinkGetTarget: {
        // wParam is the buffer size in characters, terminator included. At most wParam - 1
        // characters are copied and the length is returned, so 300 with a 19-character target
        // gives 19.
        if (!state || !lParam || wParam == 0) return 0;
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        wcsncpy(buffer, state->target.c_str(), wParam - 1);
        buffer[wParam - 1] = 0;
        return static_cast<LRESULT>(wcslen(buffer));
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

WNDPROC WebLinkWindowProc() { return LinkProc; }

} // namespace common
