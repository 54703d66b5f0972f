// The record is searched backwards from its latest possible place, so the last one in the file wins.
// A 64-bit end record is found through the locator right in front of the end record: where the
// locator says, or right in front of the locator (the locator's offset does not count data that was
// put in front of the archive later).
#include "archive/EndRecord.h"
#include "archive/ZipRecords.h"

namespace zip {
namespace {

// The 64-bit record at `at`, when one is there that ends at or before `limit`.
bool ReadZip64Record(ByteStream& file, int64_t at, int64_t limit, uint8_t (&fixed)[zip64end::kSize]) {
    if (at < 0 || at + int64_t(zip64end::kSize) > limit) return false;
    if (ReadAt(file, at, fixed, sizeof(fixed), ZIP_E_STRUCTURE) != kOk) return false;
    if (Get32(fixed) != zip64end::kSignature) return false;
    const uint64_t length = Get64(fixed + zip64end::kRecordSize);
    return length >= zip64end::kSize - 12 && length <= uint64_t(limit - at) - 12;
}

Status ApplyZip64(ByteStream& file, EndRecord* record) {
    const int64_t locatorAt = record->position - int64_t(zip64locator::kSize);
    uint8_t locator[zip64locator::kSize];
    const bool haveLocator = locatorAt >= 0 &&
                             ReadAt(file, locatorAt, locator, sizeof(locator), ZIP_E_STRUCTURE) == kOk &&
                             Get32(locator) == zip64locator::kSignature;
    uint8_t fixed[zip64end::kSize];
    int64_t at = -1;
    if (haveLocator && Get32(locator + zip64locator::kDisk) == 0 && Get32(locator + zip64locator::kDisks) <= 1) {
        // Right in front of the locator (no extensible data: what every writer makes), else where the
        // locator says.
        const int64_t adjacent = locatorAt - int64_t(zip64end::kSize);
        const uint64_t stored = Get64(locator + zip64locator::kOffset);
        if (ReadZip64Record(file, adjacent, locatorAt, fixed) &&
            Get64(fixed + zip64end::kRecordSize) == zip64end::kSize - 12)
            at = adjacent;
        else if (stored < uint64_t(locatorAt) && ReadZip64Record(file, int64_t(stored), locatorAt, fixed))
            at = int64_t(stored);
    }
    // Without one the record's own values stand, all ones included: a writer without 64-bit records
    // stores 65,535 entries as 0xFFFF, and a locator's signature can turn up in the last entry's
    // comment. The directory's real place is known from its size either way.
    if (at < 0) return kOk;
    record->zip64 = true;
    record->disk = Get32(fixed + zip64end::kDisk);
    record->directoryDisk = Get32(fixed + zip64end::kDirectoryDisk);
    record->entriesOnDisk = Get64(fixed + zip64end::kEntriesOnDisk);
    record->totalEntries = Get64(fixed + zip64end::kTotalEntries);
    record->directorySize = Get64(fixed + zip64end::kDirectorySize);
    record->directoryOffset = Get64(fixed + zip64end::kDirectoryOffset);
    record->directoryEnd = at;
    return kOk;
}

Status ParseAt(ByteStream& file, int64_t size, int64_t position, EndRecord* record) {
    uint8_t fixed[endrec::kSize];
    ZIP_RETURN_IF_FAILED(ReadAt(file, position, fixed, sizeof(fixed), ZIP_E_STRUCTURE));
    record->position = position;
    record->directoryEnd = position;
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
    return ApplyZip64(file, record);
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
