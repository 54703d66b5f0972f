// Finding the end of central directory record: at the very end of the file, or behind an archive
// comment of at most 4095 bytes; and, when a 64-bit end record and its locator stand in front of
// it, the directory's place and size from those.
#pragma once

#include "archive/ByteStream.h"

#include <vector>

namespace zip {

struct EndRecord {
    int64_t position = 0; // of the (32-bit) end record
    uint32_t disk = 0;
    uint32_t directoryDisk = 0;
    uint64_t entriesOnDisk = 0;
    uint64_t totalEntries = 0;
    uint64_t directorySize = 0;
    uint64_t directoryOffset = 0; // as stored
    // Where the directory ends in the file: the 64-bit end record when there is one, else the end
    // record. The directory starts `directorySize` bytes before it.
    int64_t directoryEnd = 0;
    bool zip64 = false; // the values come from a 64-bit end record
    std::vector<uint8_t> comment; // as much of it as the file holds
};

constexpr uint32_t kMaxCommentSearch = 4095;

// ZIP_E_STRUCTURE when the file is shorter than the record or no record is found.
Status FindEndRecord(ByteStream& file, int64_t size, EndRecord* record);

} // namespace zip
