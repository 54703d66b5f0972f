// Stand-in for the device's help program: opens a help file (its argument is "file:<path>#<topic>").
#pragma once

#include <string>

namespace platform {

// Splits the argument; false when it is not of that form or the file does not exist.
bool ResolveHelp(const wchar_t* argument, std::wstring* hostFile, std::wstring* topic);
// Opens the file with the host's program for it; nothing when the file is absent.
bool RunHelp(const wchar_t* argument);

} // namespace platform
