// The size column's text of an archive entry: the same short form the file-system namespace shows
// for a file of that size, so that an entry and its extracted copy read alike.
#pragma once

#include <stdint.h>

#include <string>

namespace zipshell {

// "<n>B" below 1024 bytes, "<n>K" (whole kilobytes) below 10240000 bytes, "<n>M" (whole megabytes)
// from there on.
std::wstring SizeText(uint64_t bytes);

} // namespace zipshell
