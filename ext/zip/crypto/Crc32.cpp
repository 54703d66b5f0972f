// The CRC comes from zlib so that it is the same one the deflate streams are checked against.
#include "crypto/Crc32.h"

#include <zlib.h>

namespace zip {

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
    return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

const uint32_t* Crc32Table() {
    static_assert(sizeof(z_crc_t) == sizeof(uint32_t), "zlib's CRC table holds 32-bit words");
    return reinterpret_cast<const uint32_t*>(get_crc_table());
}

} // namespace zip
