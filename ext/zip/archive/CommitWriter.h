// Writing the new archive of a commit: the entries of the update are in the output already; the
// other entries are copied from the old archive as they are (raw name bytes, extra fields, data
// and data descriptors), renamed ones with their new name; then the central directory in table
// order and the end record with the archive's comment.
//
// An append in place writes into the old archive itself: the old entries stay where they are and
// only the directory and end records are written, after the entries of the update, which the caller
// has put there (at their offsets in the output plus `writtenShift`).
#pragma once

#include "archive/BufferedStream.h"
#include "archive/EntryTable.h"
#include "archive/FileDriver.h"

#include <vector>

namespace zip {

struct CommitSource {
    ByteStream* file = nullptr; // the old archive
    int64_t offsetDelta = 0;    // added to its local header offsets
    // The output is the old archive: the old entries stay where they are and nothing is copied,
    // and every record that is in the file keeps its place in the directory (even a folder's that
    // has entries below it).
    bool inPlace = false;
    int64_t writtenShift = 0; // added to the offsets of the update's entries (in place)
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
