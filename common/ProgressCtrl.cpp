// VProgressCtrl: a progress bar drawn as the device's skin draws it.
#include "Controls.h"

#include <stdio.h>

namespace common {
namespace {

// Per-window state, created on WM_NCCREATE and kept in the window's first extra slot. The defaults
// give the range 0..100 at position 0.
struct ProgressState {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
};

// Returns null before WM_NCCREATE stores the pointer and after WM_NCDESTROY clears it, so each
// handler that uses the state checks for null first.
ProgressState* StateOf(HWND window) {
    return reinterpret_cast<ProgressState*>(GetWindowLongPtrW(window, 0));
}

// Takes a long long so that a relative move is summed without int overflow before it is clamped.
// An inverted range yields its minimum; Clamp(130, 0, 100) is 100.
int Clamp(long long value, int minimum, int maximum) {
    if (maximum < minimum) return minimum;
    if (value < minimum) return minimum;
    if (value > maximum) return maximum;
    return static_cast<int>(value);
}

// Two one-pixel frames, black outside and grey inside, leave client.right - 4 columns for the
// fill. A 104-pixel bar at 50 of 0..100 gets 50 navy columns, then grey. The stock black brush is
// not deleted; the two brushes created here are deleted after drawing.
void Paint(HWND window, HDC dc, const ProgressState& state) {
    RECT client;
    GetClientRect(window, &client);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    HBRUSH navy = CreateSolidBrush(RGB(0, 0, 128));
    FrameRect(dc, &client, black);
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    FrameRect(dc, &inner, grey);
    InflateRect(&inner, -1, -1);
    const int fill = ProgressFillWidth(state.position, state.minimum, state.maximum, client.right - 4);
    RECT done{inner.left, inner.top, inner.left + fill, inner.bottom};
    RECT rest{inner.left + fill, inner.top, inner.right, inner.bottom};
    FillRect(dc, &done, navy);
    FillRect(dc, &rest, grey);
    wchar_t text[16];
    swprintf(text, 16, L"%d%%", ProgressPercent(state.position, state.minimum, state.maximum));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    // Uses the parent's font, or the stock GUI font when the parent answers null. The previous
    // font is put back before returning.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(GetParent(window), WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    DrawTextW(dc, text, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    DeleteObject(grey);
    DeleteObject(navy);
}

// Repaints only when the clamped position differs. No erase is asked for, since Paint covers every
// pixel itself.
void Move(HWND window, ProgressState* state, long long position) {
    const int clamped = Clamp(position, state->minimum, state->maximum);
    if (clamped == state->position) return;
    state->position = clamped;
    InvalidateRect(window, nullptr, FALSE);
}

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ProgressState* state = StateOf(window);
    switch (message) {
    // Breaks to DefWindowProcW, whose answer lets creation go on.
    case WM_NCCREATE:
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(new ProgressState));
        break;
    case WM_NCDESTROY:
        delete state;
        SetWindowLongPtrW(window, 0, 0);
        break;
    // Reports the background as erased, because Paint fills the whole client area itself.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        if (state) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            Paint(window, dc, *state);
            EndPaint(window, &paint);
            return 0;
        }
        break;
    // Draws into the device context passed in wParam; the tests use this to paint into an
    // off-screen bitmap.
    case WM_PRINTCLIENT:
        if (state) Paint(window, reinterpret_cast<HDC>(wParam), *state);
        return 0;
    case PBM_SETRANGE32:
        if (!state) break;
        state->minimum = static_cast<int>(wParam);
        state->maximum = static_cast<int>(lParam);
        // A new range resets the position to 0 clamped into it, so 10..20 gives 10.
        state->position = Clamp(0, state->minimum, state->maximum);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case PBM_SETPOS: {
        if (!state) break;
        const int previous = state->position;
        // An lParam of 1 makes wParam a signed step from the current position: at 80 of 0..100,
        // +50 stops at 100. The previous position is returned either way.
        const long long base = lParam == 1 ? state->position : 0;
        Move(window, state, base + static_cast<int>(wParam));
        return previous;
    }
    // Always steps by exactly one; the result is clamped like any other move.
    case PBM_STEPIT: {
        if (!state) break;
        const int previous = state->position;
        Move(window, state, static_cast<long long>(state->position) + 1);
        return previous;
    }
    case PBM_GETRANGE:
        // A non-zero wParam asks for the minimum and zero asks for the maximum.
        return state ? (wParam ? state->minimum : state->maximum) : 0;
    case PBM_GETPOS:
        return state ? state->position : 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// Scales the clamped offset within the range to `width` in 64 bits and rounds down. For example,
// 1000000000 of 0..2000000000 over 100 gives 50 without overflow. An empty or inverted range, or
// no width, gives 0.
int ProgressFillWidth(int position, int minimum, int maximum, int width) {
    if (maximum <= minimum || width <= 0) return 0;
    const long long done = static_cast<long long>(Clamp(position, minimum, maximum)) - minimum;
    return static_cast<int>(done * width / (static_cast<long long>(maximum) - minimum));
}

// Uses the same scaling with a width of 100, so 1250 of 1000..2000 gives 25.
int ProgressPercent(int position, int minimum, int maximum) { return ProgressFillWidth(position, minimum, maximum, 100); }

// Hands out the procedure for a window class, whose extra bytes must hold the state pointer at
// offset 0.
WNDPROC ProgressWindowProc() { return ProgressProc; }

} // namespace common
