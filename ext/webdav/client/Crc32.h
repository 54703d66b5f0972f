// The standard CRC-32 (reflected polynomial 0xEDB88320, as zlib's crc32), carried from call to call:
// Crc32Update(0, all bytes) equals the running value over the same bytes in pieces.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webdav {

uint32_t Crc32Update(uint32_t crc, const void* bytes, size_t length);

} // namespace webdav
