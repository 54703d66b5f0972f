// Making a touch list control: the class "TouchListCtrl" is registered with the library's instance
// by the first CreateTouchList and unregistered when the library unloads (UnregisterTouchListClass).
// What the control answers and sends is in TouchListProtocol.h.
#pragma once

#include "TouchListProtocol.h"

#include <windows.h>

namespace shell {

// Registers the class when it is not registered yet; true when it is registered.
bool RegisterTouchListClass();
void UnregisterTouchListClass();

// A control with window style `style` (WS_CHILD and the view-mode and style bits of
// TouchListProtocol.h), `rect` in the parent's client coordinates. `params` may be null (the
// system's clock). Null on failure.
HWND CreateTouchList(DWORD style, const RECT& rect, HWND parent, UINT id, const TouchListCreateParams* params = nullptr);

} // namespace shell
