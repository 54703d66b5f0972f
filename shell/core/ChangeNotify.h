// Telling the owner window what changed (WM_SHELL_NOTIFY).
#pragma once

#include "vshell/Operations.h"

namespace shell {

// Fills a change record for two paths (paths = true) or an item and a new name.
ShellChangeNotify MakeChangeNotify(uint32_t event, const void* item1, const void* item2, bool paths, uint16_t kind);

// Sends the record to `owner` while it is valid; nothing when the owner is null or `quiet`.
void SendChangeNotify(HWND owner, uint32_t event, const void* item1, const void* item2, bool paths, uint16_t kind,
                      bool quiet = false);

} // namespace shell
