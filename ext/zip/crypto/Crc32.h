// CRC-32 of the ZIP format (zlib's), and the single-byte step the traditional cipher is built on.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace zip {

// Continues a CRC over `size` bytes; start with 0.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);

// zlib's table, for the byte-at-a-time step of the traditional cipher.
const uint32_t* Crc32Table();

inline uint32_t Crc32Step(const uint32_t* table, uint32_t crc, uint8_t byte) {
    return table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

} // namespace zip
