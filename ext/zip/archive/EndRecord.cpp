// The record is searched backwards from its latest possible place, so the last one in the file wins.
#include "archive/EndRecord.h"
#include "archive/ZipRecords.h"

namespace zip {
namespace {

Status ParseAt(ByteStream& file, int64_t size, int64_t position, EndRecord* record) {
    uint8_t fixed[endrec::kSize];
    ZIP_RETURN_IF_FAILED(ReadAt(file, position, fixed, sizeof(fixed), ZIP_E_STRUCTURE));
    record->position = position;
    record->disk = Get16(fixed + endrec::kDisk);
    record->directoryDisk = Get16(fixed + endrec::kDirectoryDisk);
    record->entriesOnDisk = Get16(fixed + endrec::kEntriesOnDisk);
    record->totalEntries = Get16(fixed + endrec::kTotalEntries);
    record->directorySize = Get32(fixed + endrec::kDirectorySize);
    record->directoryOffset = Get32(fixed + endrec::kDirectoryOffset);
    int64_t commentLength = Get16(fixed + endrec::kCommentLength);
    const int64_t available = size - position - endrec::kSize;
    if (commentLength > available) commentLength = available;
    record->comment.resize(static_cast<size_t>(commentLength));
    if (commentLength > 0)
        ZIP_RETURN_IF_FAILED(ReadAt(file, position + endrec::kSize, record->comment.data(),
                                    static_cast<uint32_t>(commentLength), ZIP_E_STRUCTURE));
    return kOk;
}

} // namespace

Status FindEndRecord(ByteStream& file, int64_t size, EndRecord* record) {
    if (size < endrec::kSize) return ZIP_E_STRUCTURE;
    const int64_t last = size - endrec::kSize;
    uint8_t signature[4];
    ZIP_RETURN_IF_FAILED(ReadAt(file, last, signature, sizeof(signature), ZIP_E_STRUCTURE));
    if (Get32(signature) == endrec::kSignature) return ParseAt(file, size, last, record);

    const int64_t window = last < kMaxCommentSearch ? last : kMaxCommentSearch;
    uint8_t bytes[kMaxCommentSearch + 4];
    ZIP_RETURN_IF_FAILED(
        ReadAt(file, last - window, bytes, static_cast<uint32_t>(window + 4), ZIP_E_STRUCTURE));
    for (int64_t i = window - 1; i >= 0; --i)
        if (Get32(bytes + i) == endrec::kSignature) return ParseAt(file, size, last - window + i, record);
    return ZIP_E_STRUCTURE;
}

} // namespace zip
