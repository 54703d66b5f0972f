// The module's folder for entries copied out to be opened ("\Temp\$VZipTmp$" on the device): it is
// emptied and removed when the module is unloaded, so no extracted copy outlives the module.
#pragma once

#include <string>

namespace zipshell {

std::wstring TemporaryFolder();
// Deletes the folder and everything below it; true when nothing of it is left.
bool RemoveTemporaryFolder();

} // namespace zipshell
