// Drives modal windows from a GUI test: the test opens a dialog (or a message box) with a call that
// returns only when it closes, and the driver acts on the dialog while it is up, from the dialog's
// own message loop (a thread timer), as a person would: set texts, tick boxes, press buttons.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace testing_support {

// Runs `open` (which shows a modal window on this thread and returns when it closes). As soon as a
// new visible top-level window of this thread appears, `drive` is called once with it; it must end
// the window (for example with PressButton). If no window appears, or it is still open after
// `timeoutMs`, the driver closes what it can and the test fails; with `required` false a call that
// shows nothing is fine too. Returns what `open` returned.
INT_PTR RunModal(const std::function<INT_PTR()>& open, const std::function<void(HWND window)>& drive,
                 DWORD timeoutMs = 10000, bool required = true);

// Presses a button of a dialog as a tap would (BM_CLICK), so that the dialog sees the command.
void PressButton(HWND dialog, int control);
// Sends a command as a soft key or menu item would.
void SendCommand(HWND dialog, int command);
std::wstring ControlText(HWND dialog, int control);
bool IsControlShown(HWND dialog, int control);
bool IsControlEnabled(HWND dialog, int control);
// The control's rectangle in the dialog's client coordinates, and whether it lies inside the client
// area (nothing cut off).
RECT ControlRect(HWND dialog, int control);
bool ControlFitsDialog(HWND dialog, int control);

} // namespace testing_support
