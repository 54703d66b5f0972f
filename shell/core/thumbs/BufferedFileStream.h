// The thumbnail decoders' streams: a read-only stream over a file that reads ahead in 32 KB chunks,
// for decoders that read a few bytes at a time, and one over bytes in memory.
#pragma once

#include "vshell/Folder.h"

#include <string>

namespace shell {

// Opens the file at a device path for reading (read sharing, existing files only); null when it
// cannot be opened. The stream starts with one reference.
ShellStream* OpenBufferedFileStream(const wchar_t* devicePath);

// A read-only stream over bytes it keeps (an item's bytes read from another namespace). One reference.
ShellStream* OpenMemoryStream(std::string bytes);

} // namespace shell
