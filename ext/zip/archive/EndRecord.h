// Finding the end of central directory record: at the very end of the file, or behind an archive
// comment of at most 4095 bytes.
#pragma once

#include "archive/ByteStream.h"

#include <vector>

namespace zip {

struct EndRecord {
    int64_t position = 0;
    uint16_t disk = 0;
    uint16_t directoryDisk = 0;
    uint16_t entriesOnDisk = 0;
    uint16_t totalEntries = 0;
    uint32_t directorySize = 0;
    uint32_t directoryOffset = 0;
    std::vector<uint8_t> comment; // as much of it as the file holds
};

constexpr uint32_t kMaxCommentSearch = 4095;

// ZIP_E_STRUCTURE when the file is shorter than the record or no record is found.
Status FindEndRecord(ByteStream& file, int64_t size, EndRecord* record);

} // namespace zip
