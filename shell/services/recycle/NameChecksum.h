// The checksum the bin's index keeps for each recycled file's name: CRC-32 (the IEEE 802.3
// polynomial, reflected, initial value 0 in zlib's convention) of the lower-cased name as UTF-16LE
// bytes without a terminator. The shell links no zlib, so the table lives here.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string_view>

namespace shell {

// Continues `crc` (0 to start) over `bytes`, as zlib's crc32 does.
uint32_t Crc32(uint32_t crc, const void* bytes, size_t count);

// The checksum of a file name (the last component of a path).
uint32_t NameChecksum(std::wstring_view name);

} // namespace shell
