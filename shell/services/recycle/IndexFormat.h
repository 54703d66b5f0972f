// The bin's index "~Recycle.rrb" as bytes: its layout, the check that turns a file's bytes into a
// model that may be trusted, and the bytes of a model. No file is touched here, so that the checks
// can be run over any bytes at all.
//
// Layout (little-endian): a 16-byte header (magic, count of entries in use, capacity in slots,
// total of the sizes saturated to 32 bits), `capacity` 12-byte slots (checksum of the file's name in
// the bin, size, offset of the original path from the start of the string area), then the string
// area: the original paths as UTF-16LE with their terminators. The older format has another magic
// and absolute offsets.
//
// A recycled file lies in the bin under its own name when that name is free there; otherwise under
// a name of its own ("readme (2).txt"). Such a stored name follows the path's terminator in the
// string area: the unit kStoredNameMark, the name, a terminator. A reader that goes by the slots'
// offsets alone still reads every path, size and count, and a rewrite that moves whole strings by
// their offsets carries the name along; an entry without it lies in the bin under the last component
// of its path. The slot's checksum is always that of the name in the bin.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace shell {

constexpr uint32_t kIndexMagic = 0xAAEECCBBu;
constexpr uint32_t kOldIndexMagic = 0xEEBBCCAAu;
constexpr uint32_t kIndexHeaderBytes = 16;
constexpr uint32_t kIndexEntryBytes = 12;
constexpr uint32_t kIndexCapacityStep = 256;
// The older format is converted only up to this many entries; a larger one is set aside.
constexpr uint32_t kMaxOldIndexEntries = 256;
// An index is read whole into memory: a larger file is none of ours (a full bin of 259-character
// paths stays far below), and nothing larger is ever written.
constexpr uint64_t kMaxIndexBytes = 16u << 20;
// Characters of an original path without its terminator (a device path); a stored name is no
// longer either.
constexpr size_t kMaxOriginalPath = 259;
// Follows a path's terminator when a stored name comes after it. No path begins with it (device
// paths begin with a backslash), so it cannot be taken for the path an interrupted add left there.
constexpr wchar_t kStoredNameMark = 0xFFFF;

struct IndexEntry {
    uint32_t checksum = 0;   // as stored: NameChecksum of the file's name in the bin
    uint32_t size = 0;       // bytes; files of 4 GB and more never go to the bin
    std::wstring path;       // where the file was
    std::wstring storedName; // its name in the bin; empty when that is the last component of `path`
};

struct IndexModel {
    uint32_t capacity = kIndexCapacityStep;
    std::vector<IndexEntry> entries; // oldest first
    // The real total: the header's 32-bit field saturates, this does not.
    uint64_t Total() const;
};

enum class IndexShape {
    Current, // trusted as it is
    Old,     // the older format, trusted, to be written anew in the current one
    Damaged, // not to be used at all
};

struct ParsedIndex {
    IndexShape shape = IndexShape::Damaged;
    IndexModel model;
    const char* problem = ""; // what was wrong with a damaged index
};

// Checks every claim the bytes make before anything is believed: the header is there, the magic
// known, count within capacity (and within the older format's limit), table and string area inside
// the file, every offset inside the string area and after the end of the path before it (paths
// lie in entry order), every path terminated inside the file within kMaxOriginalPath characters
// and not empty, and so every stored name, which must end before the next path begins. Bytes
// beyond the last path are allowed (an add interrupted before its header was written leaves them).
// What is accepted can be written back. Whether a stored name is one the bin may use is not judged
// here (BinLocation.h).
ParsedIndex ParseIndex(const uint8_t* bytes, size_t size);

// The bytes of a current-format index for `model`: the table with `capacity` slots, the paths in
// entry order, each stored name after its path. Empty when the model cannot be written: more
// entries than slots, no slot at all, a path empty, longer than kMaxOriginalPath or beginning with
// kStoredNameMark, a stored name longer than kMaxOriginalPath, or a file beyond kMaxIndexBytes.
std::vector<uint8_t> WriteIndex(const IndexModel& model);

constexpr uint64_t StringAreaStart(uint32_t capacity) {
    return kIndexHeaderBytes + static_cast<uint64_t>(capacity) * kIndexEntryBytes;
}
constexpr uint64_t EntryPosition(uint32_t index) {
    return kIndexHeaderBytes + static_cast<uint64_t>(index) * kIndexEntryBytes;
}
constexpr uint32_t SaturatedTotal(uint64_t total) {
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

// The bytes of an entry's strings in the string area: its path with the terminator, and its stored
// name with mark and terminator when it has one.
uint64_t StringBytes(const IndexEntry& entry);
// Writes those StringBytes(entry) bytes at `at`.
void PutStrings(uint8_t* at, const IndexEntry& entry);

void PutU32(uint8_t* at, uint32_t value);
uint32_t GetU32(const uint8_t* at);

// The 16 header bytes for `count` entries of `model`'s capacity and the given total.
void WriteIndexHeader(uint8_t* at, uint32_t count, uint32_t capacity, uint64_t total);

} // namespace shell
