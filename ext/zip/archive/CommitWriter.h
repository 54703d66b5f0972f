// Writing the new archive of a commit: the entries of the update are in the output already; the
// other entries are copied from the old archive as they are (raw name bytes, extra fields, data
// and data descriptors), renamed ones with their new name; then the central directory in table
// order and the end record with the archive's comment.
#pragma once

#include "archive/BufferedStream.h"
#include "archive/EntryTable.h"
#include "archive/FileDriver.h"

#include <vector>

namespace zip {

struct CommitSource {
    ByteStream* file = nullptr; // the old archive
    int64_t offsetDelta = 0;    // added to its local header offsets
};

struct CommitSettings {
    uint32_t codePage = 0;
    const std::vector<uint8_t>* comment = nullptr;
    ProgressCallback progress = nullptr;
    void* progressData = nullptr;
};

Status WriteArchive(const EntryTable& table, const CommitSource& source, BufferedStream& output,
                    const CommitSettings& settings);

} // namespace zip
