// A read-only stream over a file that reads ahead in 32 KB chunks, for decoders that read a few
// bytes at a time.
#pragma once

#include "vshell/Folder.h"

namespace shell {

// Opens the file at a device path for reading (read sharing, existing files only); null when it
// cannot be opened. The stream starts with one reference.
ShellStream* OpenBufferedFileStream(const wchar_t* devicePath);

} // namespace shell
