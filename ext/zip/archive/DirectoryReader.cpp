// The directory is located from the end record and read in order through a small buffer. The
// directory's real start is computed from the end record, so data in front of the archive is
// tolerated; whether the stored offsets count that data is decided by looking for a local header.
#include "archive/DirectoryReader.h"
#include "archive/BufferedStream.h"
#include "archive/EndRecord.h"
#include "archive/NameCodec.h"
#include "archive/UniqueNames.h"
#include "archive/ZipRecords.h"

#include <algorithm>

#include <stdio.h>

namespace zip {
namespace {

constexpr uint32_t kDirectoryBuffer = 1024;
constexpr size_t kFoldersPerRecord = 4;
constexpr size_t kFoldersBeyondRecords = 4096;

// The least a local record covers: its fixed header and its data. Its name and extra field only
// add to it, and so does a data descriptor.
struct LocalRange {
    uint64_t start;
    uint64_t end;
};

LocalRange RangeOf(const ZipEntry& entry) {
    // A size of 0xFFFFFFFF stands for a 64-bit size kept elsewhere: count the header only.
    const uint64_t data = entry.packedSize == 0xFFFFFFFF ? 0 : entry.packedSize;
    return {entry.localOffset, entry.localOffset + local::kSize + data};
}

// Two directory records that share a local record (or overlap one) would each be copied in full at
// every commit, and their data is not what either claims.
Status CheckRangesApart(std::vector<LocalRange>& ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const LocalRange& a, const LocalRange& b) { return a.start < b.start; });
    uint64_t reached = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0 && ranges[i].start < reached) return ZIP_E_STRUCTURE;
        if (ranges[i].end > reached) reached = ranges[i].end;
    }
    return kOk;
}

Status ReadExact(ByteStream& in, void* buffer, uint32_t count, Status shortStatus) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const int32_t got = in.Read(bytes, count);
        if (got < 0) return kErrReadFault;
        if (got == 0) return shortStatus;
        bytes += got;
        count -= static_cast<uint32_t>(got);
    }
    return kOk;
}

void ApplyExtraField(const uint8_t* extra, size_t length, ZipEntry* entry) {
    size_t at = 0;
    while (at + 4 <= length) {
        const uint16_t id = Get16(extra + at);
        const uint16_t size = Get16(extra + at + 2);
        if (at + 4 + size > length) break;
        if (id == aesextra::kId && size == aesextra::kDataSize && entry->method == kMethodAes) {
            const uint8_t* data = extra + at + 4;
            entry->aesVendor = Get16(data);
            entry->aesStrength = data[4];
            entry->method = Get16(data + 5);
            entry->state |= kStateAes | kStateEncrypted;
        }
        at += 4 + size;
    }
}

bool HasLocalHeaderAt(ByteStream& file, int64_t position) {
    uint8_t signature[4];
    return position >= 0 && ReadAt(file, position, signature, 4, ZIP_E_TRUNCATED) == kOk &&
           Get32(signature) == local::kSignature;
}

// Reads the central header at the stream's position; `out` stays empty for a header that names no
// entry of its own.
Status ReadEntry(BufferedStream& in, uint32_t index, uint32_t codePage, std::vector<uint8_t>& scratch,
                 EntryPtr* out) {
    const int64_t position = in.Tell();
    uint8_t header[central::kSize];
    ZIP_RETURN_IF_FAILED(ReadExact(in, header, sizeof(header), ZIP_E_TRUNCATED));
    if (Get32(header) != central::kSignature) return ZIP_E_STRUCTURE;
    const uint32_t nameLength = Get16(header + central::kNameLength);
    const uint32_t extraLength = Get16(header + central::kExtraLength);
    const uint32_t commentLength = Get16(header + central::kCommentLength);
    if (nameLength + extraLength + commentLength >= 65536) return ZIP_E_STRUCTURE;
    scratch.resize(nameLength + extraLength);
    ZIP_RETURN_IF_FAILED(ReadExact(in, scratch.data(), nameLength + extraLength, ZIP_E_TRUNCATED));
    in.Seek(in.Tell() + commentLength);

    auto entry = std::make_unique<ZipEntry>();
    entry->flags = Get16(header + central::kFlags);
    entry->method = Get16(header + central::kMethod);
    entry->dosTime = Get32(header + central::kDosTime);
    entry->crc = Get32(header + central::kCrc);
    entry->packedSize = Get32(header + central::kPackedSize);
    entry->size = Get32(header + central::kSize32);
    entry->localOffset = Get32(header + central::kLocalOffset);
    entry->centralOffset = static_cast<uint64_t>(position);

    bool folder = false;
    ZIP_RETURN_IF_FAILED(DecodeName(reinterpret_cast<const char*>(scratch.data()), nameLength, codePage,
                                    (entry->flags & kFlagUtf8) != 0, &entry->name, &folder));
    if (!folder && (Get32(header + central::kExternalAttributes) & 0x10)) folder = true;
    if (entry->name.empty()) {
        // A folder whose whole name was "." or "/" is the root itself, which needs no entry.
        const bool storedEmpty = nameLength == 0 || scratch[0] == 0;
        if (folder && !storedEmpty) return kOk;
        wchar_t stand[24];
        swprintf(stand, 24, L"Stdin%u", index);
        entry->name = stand;
    }
    if (folder) {
        if (entry->name.back() != L'\\') entry->name += L'\\';
        entry->state |= kStateFolder;
    }
    entry->depth = static_cast<int8_t>(NameDepth(entry->name));
    if (entry->flags & kFlagEncrypted) {
        entry->state |= kStateEncrypted;
        entry->checkByte = (entry->flags & kFlagDescriptor) ? static_cast<uint8_t>(entry->dosTime >> 8)
                                                            : static_cast<uint8_t>(entry->crc >> 24);
    }
    ApplyExtraField(scratch.data() + nameLength, extraLength, entry.get());
    *out = std::move(entry);
    return kOk;
}

} // namespace

Status ReadDirectory(ByteStream& file, int64_t size, uint32_t codePage, EntryTable* table,
                     DirectoryFacts* facts) {
    table->Clear();
    *facts = DirectoryFacts{};
    EndRecord end;
    ZIP_RETURN_IF_FAILED(FindEndRecord(file, size, &end));
    if (end.disk != 0 || end.directoryDisk != 0) return ZIP_E_STRUCTURE;
    if (end.directorySize > end.position) return ZIP_E_STRUCTURE;
    const int64_t start = end.position - end.directorySize;
    if (start < end.directoryOffset) return ZIP_E_STRUCTURE;
    facts->comment = std::move(end.comment);
    facts->directoryStart = start;

    BufferedStream in(&file, kDirectoryBuffer);
    ZIP_RETURN_IF_FAILED(in.Init());
    in.Seek(start);
    // The count comes from the file: reserve no more than the directory's size can hold.
    const uint32_t plausible = end.directorySize / central::kSize;
    const uint32_t expected = end.entriesOnDisk < plausible ? end.entriesOnDisk : plausible;
    table->Reserve(expected);
    std::vector<uint8_t> scratch;
    std::vector<LocalRange> ranges;
    ranges.reserve(expected);
    uint64_t lowestOffset = kNoLocalHeader;
    for (uint32_t i = 0; i < end.entriesOnDisk; ++i) {
        EntryPtr entry;
        ZIP_RETURN_IF_FAILED(ReadEntry(in, i, codePage, scratch, &entry));
        if (!entry) continue;
        if (entry->dosTime != 0xFFFFFFFF && entry->dosTime > facts->newestTime)
            facts->newestTime = entry->dosTime;
        if (entry->state & kStateAes) facts->anyAes = true;
        if (entry->localOffset < lowestOffset) lowestOffset = entry->localOffset;
        if (entry->localOffset != kNoLocalHeader) ranges.push_back(RangeOf(*entry));
        table->Append(std::move(entry));
    }
    ZIP_RETURN_IF_FAILED(CheckRangesApart(ranges));

    // Offsets of an archive with data in front either count that data (made that way, or adjusted
    // afterwards) or do not (the data was put in front later); the first local header tells.
    facts->offsetDelta = start - end.directoryOffset;
    if (facts->offsetDelta != 0 && lowestOffset != kNoLocalHeader &&
        !HasLocalHeaderAt(file, int64_t(lowestOffset) + facts->offsetDelta) &&
        HasLocalHeaderAt(file, lowestOffset))
        facts->offsetDelta = 0;
    // What is in front of the first entry (a self-extractor, say) belongs to the file, not to us.
    facts->prefixLength = start;
    if (lowestOffset != kNoLocalHeader && int64_t(lowestOffset) + facts->offsetDelta < start)
        facts->prefixLength = int64_t(lowestOffset) + facts->offsetDelta;

    table->Sort();
    // Folders are bounded by the records that imply them, so that a small directory of deep names
    // cannot make a table many times its size.
    ZIP_RETURN_IF_FAILED(table->SynthesizeFolders(facts->newestTime,
                                                  kFoldersPerRecord * table->Size() + kFoldersBeyondRecords));
    return MakeNamesUnique(table);
}

} // namespace zip
