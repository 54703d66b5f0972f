/*
 * Computes the CRC-32 with eight lookup tables built once, on first use. Table 0 is the usual
 * byte-at-a-time table, and table k gives the effect of a byte followed by k zero bytes. With
 * these, Crc32Update folds eight input bytes per step and finishes any tail one byte at a time.
 */
#include "client/Crc32.h"

namespace webdav {
namespace {

struct Crc32Table {
    uint32_t entries[8][256];
    Crc32Table() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (value & 1 ? 0xEDB88320u : 0);
            entries[0][i] = value;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k) entries[k][i] = (entries[k - 1][i] >> 8) ^ entries[0][entries[k - 1][i] & 0xFF];
    }
};

const Crc32Table& Table() {
    static const Crc32Table table;
    return table;
}

} // namespace

uint32_t Crc32Update(uint32_t crc, const void* bytes, size_t length) {
    const auto& t = Table().entries;
    const auto* at = static_cast<const uint8_t*>(bytes);
    // Inverting on entry and again on exit lets a returned value be passed straight back in to
    // continue over more bytes.
    crc = ~crc;
    // Eight bytes a step (slicing by eight): verification must keep up with a fast download.
    while (length >= 8) {
        // The first four bytes are read little-endian and mixed with the CRC; the last four need
        // no mixing because the CRC is only four bytes wide.
        const uint32_t low = crc ^ (at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
              t[3][at[4]] ^ t[2][at[5]] ^ t[1][at[6]] ^ t[0][at[7]];
        at += 8;
        length -= 8;
    }
    while (length--) crc = (crc >> 8) ^ t[0][(crc ^ *at++) & 0xFF];
    return ~crc;
}

} // namespace webdav
