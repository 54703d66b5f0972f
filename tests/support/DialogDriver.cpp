// Driving modal windows from their own message loop.
#include "DialogDriver.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace testing_support {
namespace {

// State of one RunModal call, shared with the timer callback through g_state. `before` holds the
// windows that existed before `open` ran, so only a window created afterwards is driven. `driven`
// stays set after the first drive, so drive runs once per call.
struct DriverState {
    std::set<HWND> before;
    std::function<void(HWND)> drive;
    DWORD started = 0;
    DWORD timeout = 0;
    HWND driven = nullptr;
    bool timedOut = false;
    bool busy = false;
};

// Tick reads the state from here. RunModal saves the previous value and puts it back, so a nested
// call leaves the outer call's state in place when it returns.
DriverState* g_state = nullptr;

// Returning TRUE keeps the enumeration going, so every top-level window of the thread ends up in
// the vector passed as context.
BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    return TRUE;
}

std::vector<HWND> ThreadWindows() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Runs from whatever message loop is dispatching WM_TIMER, which is normally the modal window's
// own loop.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    DriverState* state = g_state;
    // A drive may run modal loops of its own, which dispatch this timer again.
    if (!state || state->busy) return;
    if (!state->driven) {
        for (HWND window : ThreadWindows()) {
            // Hidden windows are skipped rather than remembered, so a dialog that is created
            // hidden gets driven on a later tick, once it shows.
            if (state->before.count(window) || !IsWindowVisible(window)) continue;
            wchar_t cls[32] = L"";
            GetClassNameW(window, cls, 32);
            if (wcscmp(cls, L"#32770") != 0) continue; // dialogs and message boxes
            state->driven = window;
            state->busy = true;
            state->drive(window);
            state->busy = false;
            return;
        }
    }
    // A drive that did not end the window is caught by the time limit.
    if (!state->timedOut && GetTickCount() - state->started > state->timeout) {
        state->timedOut = true;
        // IDCANCEL goes to every new window, not only the driven one, so dialogs that drive
        // opened, or that were never driven, close too. timedOut limits this to once.
        for (HWND window : ThreadWindows()) {
            if (!state->before.count(window) && IsWindow(window))
                PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        }
    }
}

} // namespace

INT_PTR RunModal(const std::function<INT_PTR()>& open, const std::function<void(HWND window)>& drive,
                 DWORD timeoutMs, bool required) {
    DriverState state;
    for (HWND window : ThreadWindows())
        state.before.insert(window);
    state.drive = drive;
    state.started = GetTickCount();
    state.timeout = timeoutMs;
    DriverState* previous = g_state;
    g_state = &state;
    // A thread timer with no window: its callback runs whenever a loop on this thread dispatches
    // the timer message, which includes the loop inside `open`.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, Tick);
    const INT_PTR result = open();
    // The timer is stopped and the outer state restored before the expectations run, so a failing
    // test leaves no timer behind.
    KillTimer(nullptr, timer);
    g_state = previous;
    if (required) {
        EXPECT_NE(state.driven, nullptr) << "no window appeared";
    }
    EXPECT_FALSE(state.timedOut) << "the window was still open after " << timeoutMs << " ms";
    return result;
}

void PressButton(HWND dialog, int control) {
    HWND button = GetDlgItem(dialog, control);
    EXPECT_NE(button, nullptr) << "no control " << control;
    // The click is sent only when the control exists; otherwise the expectation above has already
    // recorded the failure.
    if (button) SendMessageW(button, BM_CLICK, 0, 0);
}

void SendCommand(HWND dialog, int command) {
    // Notification code 0 and no control handle, as a menu item sends.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

std::wstring ControlText(HWND dialog, int control) {
    wchar_t text[1024] = L"";
    // Text beyond 1023 characters is cut off; a missing control gives "".
    GetDlgItemTextW(dialog, control, text, 1024);
    return text;
}

bool IsControlShown(HWND dialog, int control) {
    HWND window = GetDlgItem(dialog, control);
    return window && IsWindowVisible(window);
}

bool IsControlEnabled(HWND dialog, int control) {
    HWND window = GetDlgItem(dialog, control);
    return window && IsWindowEnabled(window);
}

RECT ControlRect(HWND dialog, int control) {
    RECT rect{};
    HWND window = GetDlgItem(dialog, control);
    // A missing control yields an all-zero rectangle, which ControlFitsDialog rejects because it
    // has no width.
    if (!window) return rect;
    GetWindowRect(window, &rect);
    // The RECT is treated as two POINTs, its corners, and both are mapped from screen to dialog
    // client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool ControlFitsDialog(HWND dialog, int control) {
    const RECT rect = ControlRect(dialog, control);
    RECT client;
    GetClientRect(dialog, &client);
    // Besides lying inside the client area, the control must have a positive width and height.
    return rect.left >= 0 && rect.top >= 0 && rect.right <= client.right && rect.bottom <= client.bottom &&
           rect.right > rect.left && rect.bottom > rect.top;
}

} // namespace testing_support
