// The directory is located from the end record and read in order through a small buffer. The
// directory's real start is computed from the end record, so data in front of the archive is
// tolerated; whether the stored offsets count that data is decided by looking for a local header.
#include "archive/DirectoryReader.h"
#include "archive/BufferedStream.h"
#include "archive/EndRecord.h"
#include "archive/NameCodec.h"
#include "archive/UniqueNames.h"
#include "archive/ZipRecords.h"
#include "crypto/Crc32.h"

#include <algorithm>
#include <string_view>

#include <stdio.h>

namespace zip {
namespace {

// The directory is read in pieces of up to this size: one read for most archives, few for large ones.
constexpr uint32_t kDirectoryBufferMin = 1024;
constexpr uint32_t kDirectoryBufferMax = 256 * 1024;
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

// The 64-bit values of the fields that hold all ones, in the block's order. A field the block does
// not give stays as stored: some writers mark nothing and store a size of exactly 0xFFFFFFFF.
Status ApplyZip64Block(const uint8_t* data, size_t size, uint16_t diskStart, ZipEntry* entry) {
    size_t at = 0;
    const auto take = [&](uint64_t* field) {
        if (*field != kAllOnes32) return kOk;
        if (at + 8 > size) return ZIP_E_STRUCTURE;
        *field = Get64(data + at);
        at += 8;
        return kOk;
    };
    ZIP_RETURN_IF_FAILED(take(&entry->size));
    ZIP_RETURN_IF_FAILED(take(&entry->packedSize));
    ZIP_RETURN_IF_FAILED(take(&entry->localOffset));
    if (diskStart == kAllOnes16 && (at + 4 > size || Get32(data + at) != 0)) return ZIP_E_STRUCTURE;
    // A local header offset that still holds all ones would be taken for "no record".
    if (entry->localOffset == kNoLocalHeader) return ZIP_E_STRUCTURE;
    return kOk;
}

Status ApplyExtraField(const uint8_t* extra, size_t length, uint16_t diskStart, ZipEntry* entry) {
    size_t at = 0;
    bool zip64 = false;
    while (at + 4 <= length) {
        const uint16_t id = Get16(extra + at);
        const uint16_t size = Get16(extra + at + 2);
        if (at + 4 + size > length) break;
        const uint8_t* data = extra + at + 4;
        if (id == aesextra::kId && size == aesextra::kDataSize && entry->method == kMethodAes) {
            entry->aesVendor = Get16(data);
            entry->aesStrength = data[4];
            entry->method = Get16(data + 5);
            entry->state |= kStateAes | kStateEncrypted;
        } else if (id == zip64extra::kId && !zip64) {
            zip64 = true;
            ZIP_RETURN_IF_FAILED(ApplyZip64Block(data, size, diskStart, entry));
        }
        at += 4 + size;
    }
    return kOk;
}

// The UTF-8 name of the header's Unicode path block, when there is one that still belongs to the
// stored name (its CRC-32 matches) and holds valid UTF-8.
bool UnicodePath(const uint8_t* extra, size_t length, const uint8_t* stored, size_t storedLength,
                 std::string_view* name) {
    size_t at = 0;
    while (at + 4 <= length) {
        const uint16_t id = Get16(extra + at);
        const uint16_t size = Get16(extra + at + 2);
        if (at + 4 + size > length) break;
        const uint8_t* data = extra + at + 4;
        if (id == unicodepath::kId && size > unicodepath::kFixedSize && data[0] == unicodepath::kVersion &&
            Get32(data + 1) == Crc32Update(0, stored, storedLength)) {
            const char* text = reinterpret_cast<const char*>(data + unicodepath::kFixedSize);
            const size_t textLength = size - unicodepath::kFixedSize;
            if (IsStrictUtf8(text, textLength)) {
                *name = std::string_view(text, textLength);
                return true;
            }
        }
        at += 4 + size;
    }
    return false;
}

bool HasLocalHeaderAt(ByteStream& file, int64_t position) {
    uint8_t signature[4];
    return position >= 0 && ReadAt(file, position, signature, 4, ZIP_E_TRUNCATED) == kOk &&
           Get32(signature) == local::kSignature;
}

// Writers without 64-bit records keep only the low 16 bits of a count above 65,535: headers that
// the count leaves out but the directory's size holds are read too.
bool MoreHeaders(BufferedStream& in, int64_t directoryEnd) {
    const int64_t at = in.Tell();
    if (at + int64_t(central::kSize) > directoryEnd) return false;
    uint8_t signature[4];
    const bool more = ReadExact(in, signature, 4, ZIP_E_TRUNCATED) == kOk && Get32(signature) == central::kSignature;
    in.Seek(at);
    return more;
}

// Reads the central header at the stream's position; `out` stays empty for a header that names no
// entry of its own.
Status ReadEntry(BufferedStream& in, uint64_t index, uint32_t codePage, std::vector<uint8_t>& scratch,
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

    // A name flagged as UTF-8 is one already; otherwise a Unicode path block that still matches the
    // stored bytes gives it, and else the stored bytes as their host wrote them.
    const char* stored = reinterpret_cast<const char*>(scratch.data());
    size_t storedLength = nameLength;
    NameEncoding encoding = EncodingOf(entry->flags, Get16(header + central::kVersionMadeBy));
    std::string_view unicode;
    if (encoding != NameEncoding::Utf8 &&
        UnicodePath(scratch.data() + nameLength, extraLength, scratch.data(), nameLength, &unicode)) {
        stored = unicode.data();
        storedLength = unicode.size();
        encoding = NameEncoding::Utf8;
    }
    entry->renameAsUtf8 = encoding != NameEncoding::CodePage;
    bool folder = false;
    ZIP_RETURN_IF_FAILED(DecodeName(stored, storedLength, codePage, encoding, &entry->name, &folder));
    if (!folder && (Get32(header + central::kExternalAttributes) & 0x10)) folder = true;
    if (entry->name.empty()) {
        // A folder whose whole name was "." or "/" is the root itself, which needs no entry.
        const bool storedEmpty = nameLength == 0 || scratch[0] == 0;
        if (folder && !storedEmpty) return kOk;
        wchar_t stand[24];
        swprintf(stand, 24, L"Stdin%llu", static_cast<unsigned long long>(index));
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
    ZIP_RETURN_IF_FAILED(
        ApplyExtraField(scratch.data() + nameLength, extraLength, Get16(header + central::kDiskStart), entry.get()));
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
    if (end.directorySize > uint64_t(end.directoryEnd)) return ZIP_E_STRUCTURE;
    // The directory ends where the (64-bit) end record starts; the stored offset may not count data
    // put in front of the archive.
    const int64_t start = end.directoryEnd - static_cast<int64_t>(end.directorySize);
    if (uint64_t(start) < end.directoryOffset) return ZIP_E_STRUCTURE;
    facts->comment = std::move(end.comment);
    facts->directoryStart = start;

    const uint64_t wanted = end.directorySize < kDirectoryBufferMin ? kDirectoryBufferMin : end.directorySize;
    BufferedStream in(&file, wanted < kDirectoryBufferMax ? static_cast<uint32_t>(wanted) : kDirectoryBufferMax);
    ZIP_RETURN_IF_FAILED(in.Init());
    in.Seek(start);
    // The count comes from the file: reserve no more than the directory's size can hold.
    const uint64_t plausible = end.directorySize / central::kSize;
    if (end.entriesOnDisk > plausible) return ZIP_E_STRUCTURE;
    const size_t expected = static_cast<size_t>(end.entriesOnDisk);
    table->Reserve(expected);
    std::vector<uint8_t> scratch;
    std::vector<LocalRange> ranges;
    ranges.reserve(expected);
    uint64_t lowestOffset = kNoLocalHeader;
    const int64_t directoryEnd = start + static_cast<int64_t>(end.directorySize);
    for (uint64_t i = 0; i < end.entriesOnDisk || (!end.zip64 && MoreHeaders(in, directoryEnd)); ++i) {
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
    facts->offsetDelta = start - static_cast<int64_t>(end.directoryOffset);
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
