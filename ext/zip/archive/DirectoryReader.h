// Reading an archive's central directory into an entry table.
#pragma once

#include "archive/ByteStream.h"
#include "archive/EntryTable.h"

#include <vector>

namespace zip {

struct DirectoryFacts {
    std::vector<uint8_t> comment;
    // Bytes in front of the archive that its offsets do not count (a prefixed archive): add to
    // every local header offset.
    int64_t offsetDelta = 0;
    int64_t directoryStart = 0;
    // Bytes in front of the first local header (a self-extractor's stub, say): kept by a rewrite.
    int64_t prefixLength = 0;
    uint32_t newestTime = 0; // newest DOS time among the entries, for synthesized folders
    bool anyAes = false;
};

// Fills `table` (sorted, with synthesized folders, one entry per name) from the file of `size`
// bytes. ZIP_E_STRUCTURE also when two records claim overlapping local data.
Status ReadDirectory(ByteStream& file, int64_t size, uint32_t codePage, EntryTable* table,
                     DirectoryFacts* facts);

} // namespace zip
