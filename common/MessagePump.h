// The nested message pump of long operations. Callbacks inside a pump may pump again, but never more
// than three pumps deep, so that re-entrance cannot recurse without limit.
#pragma once

#include <windows.h>

namespace common {

constexpr int kMaxPumpDepth = 3;

// Removes and dispatches every pending message of the thread; false (and nothing done) when three
// pumps are already running. A quit message stops the pump and is posted again for the outer loop.
bool PumpMessages();
int PumpDepth();
// Removes all pending messages `message` of `window`.
void FlushWindowMessages(HWND window, UINT message);

} // namespace common
