// The size column's text of an archive entry: whole kilobytes, at least one, so that an empty or
// tiny entry still reads as taking room (the file-system column shows bytes below 1 KB instead).
#pragma once

#include <stdint.h>

#include <string>

namespace zipshell {

// "<n>K" with n the size in units of 1024 bytes, at least 1; 64-bit sizes show in full.
std::wstring SizeText(uint64_t bytes);

} // namespace zipshell
