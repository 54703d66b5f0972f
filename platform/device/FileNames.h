// Which names the platform's file calls take as names of files of their own. Names that arrive from
// outside (archive entries, FTP listings, WebDAV answers, the user) are checked with these before
// they become file names, by every namespace that stores files.
#pragma once

#include <string_view>

namespace platform {

// Win32 opens a device, not a file, for these base names in any folder and with any extension:
// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9 (superscript 1, 2 and 3 count as digits).
// The base name is the part before the first dot, with trailing blanks dropped, as Win32 drops
// them: "con .txt" and "COM1 .log" are devices.
bool IsDeviceName(std::wstring_view component);

// One plain component the platform stores under exactly this name: not empty, not "." or "..", no
// \ / : < > " | ? * or control characters, no trailing dot or blank (Win32 drops them, so "a."
// would write over "a"), and not a device name.
bool IsStorableName(std::wstring_view name);

} // namespace platform
