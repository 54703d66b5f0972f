// Checking and writing the bytes of a bin's index.
#include "IndexFormat.h"

#include <string.h>

namespace shell {
namespace {

wchar_t GetU16(const uint8_t* at) {
    // A little-endian UTF-16 unit, read byte by byte so `at` needs no alignment.
    return static_cast<wchar_t>(at[0] | (at[1] << 8));
}

// The path (or stored name) at `at` (inside the file) up to its terminator, which must come within
// the file and within kMaxOriginalPath characters.
bool ReadPath(const uint8_t* bytes, uint64_t size, uint64_t at, std::wstring* path) {
    path->clear();
    // At most 260 units are read, 259 characters and the terminator; a non-zero 260th unit or a
    // unit past `size` gives false.
    for (size_t chars = 0; chars <= kMaxOriginalPath; ++chars) {
        if (at + 2 > size) return false;
        const wchar_t c = GetU16(bytes + at);
        if (c == 0) return true;
        path->push_back(c);
        at += 2;
    }
    return false;
}

ParsedIndex Damaged(const char* problem) {
    ParsedIndex parsed;
    // The shape stays Damaged and the model empty, so only the problem text is of use.
    parsed.problem = problem;
    return parsed;
}

} // namespace

uint64_t StringBytes(const IndexEntry& entry) {
    uint64_t bytes = (entry.path.size() + 1) * sizeof(wchar_t);
    // Path "\a.txt" takes (6+1)*2 = 14 bytes; stored name "a (2).txt" adds mark, nine units and
    // terminator, (9+2)*2 = 22, for 36 in all.
    if (!entry.storedName.empty()) bytes += (entry.storedName.size() + 2) * sizeof(wchar_t);
    return bytes;
}

void PutStrings(uint8_t* at, const IndexEntry& entry) {
    // wchar_t is UTF-16LE here.
    memcpy(at, entry.path.data(), entry.path.size() * sizeof(wchar_t));
    at += entry.path.size() * sizeof(wchar_t);
    at[0] = at[1] = 0;
    if (entry.storedName.empty()) return;
    at += sizeof(wchar_t);
    // Low byte first, as GetU16 reads it back.
    at[0] = static_cast<uint8_t>(kStoredNameMark & 0xFF);
    at[1] = static_cast<uint8_t>(kStoredNameMark >> 8);
    at += sizeof(wchar_t);
    memcpy(at, entry.storedName.data(), entry.storedName.size() * sizeof(wchar_t));
    at += entry.storedName.size() * sizeof(wchar_t);
    at[0] = at[1] = 0;
}

uint64_t IndexModel::Total() const {
    uint64_t total = 0;
    for (const IndexEntry& entry : entries)
        total += entry.size;
    return total;
}

void PutU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* at) {
    // The top byte is widened to uint32_t before its shift by 24.
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

void WriteIndexHeader(uint8_t* at, uint32_t count, uint32_t capacity, uint64_t total) {
    PutU32(at, kIndexMagic);
    PutU32(at + 4, count);
    PutU32(at + 8, capacity);
    PutU32(at + 12, SaturatedTotal(total));
}

ParsedIndex ParseIndex(const uint8_t* bytes, size_t size) {
    if (!bytes || size < kIndexHeaderBytes) return Damaged("the header is cut off");
    if (size > kMaxIndexBytes) return Damaged("the file is larger than any index");
    const uint32_t magic = GetU32(bytes);
    if (magic != kIndexMagic && magic != kOldIndexMagic) return Damaged("unknown magic");
    const bool old = magic == kOldIndexMagic;
    const uint32_t count = GetU32(bytes + 4);
    const uint32_t capacity = GetU32(bytes + 8);
    // WriteIndex refuses the same shapes, so an accepted model can be written back.
    if (capacity == 0) return Damaged("no slots");
    if (count > capacity) return Damaged("more entries than slots");
    if (old && count > kMaxOldIndexEntries)
        return Damaged("an older index with more entries than it can hold");
    // Computed in 64 bits, so capacity * 12 cannot wrap: capacity 256 puts the area at 16 + 3072 =
    // 3088. With count <= capacity, every slot read below lies before it, inside the file.
    const uint64_t areaStart = StringAreaStart(capacity);
    if (areaStart > size) return Damaged("the table runs past the end of the file");

    ParsedIndex parsed;
    parsed.model.capacity = capacity;
    parsed.model.entries.resize(count);
    // Paths lie in entry order, each after the one before: a slot that points back (a zero slot
    // counted in by a wrong count, a table shifted out of place) is no entry of this index.
    uint64_t previousEnd = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* slot = bytes + EntryPosition(i);
        IndexEntry& entry = parsed.model.entries[i];
        entry.checksum = GetU32(slot);
        entry.size = GetU32(slot + 4);
        uint64_t offset = GetU32(slot + 8);
        // Older offsets count from the file's start; they become relative to the string area, as
        // in the current format.
        if (old) {
            if (offset < areaStart) return Damaged("a path lies before the string area");
            offset -= areaStart;
        }
        // areaStart <= size is known, so the subtraction cannot wrap; the offset must leave at
        // least one byte of the area.
        if (offset >= size - areaStart) return Damaged("a path lies outside the string area");
        if (offset < previousEnd) return Damaged("a path lies before the end of the one before it");
        if (!ReadPath(bytes, size, areaStart + offset, &entry.path))
            return Damaged("a path is not terminated in the file or is too long");
        // Nothing writes an empty path, and a model with one could never be written back.
        if (entry.path.empty()) return Damaged("an empty path");
        if (entry.path[0] == kStoredNameMark) return Damaged("a path begins with the stored name's mark");
        // Relative to the string area, just past this path's terminator, where a stored name's
        // mark would sit.
        previousEnd = offset + (entry.path.size() + 1) * sizeof(wchar_t);
        const uint64_t mark = areaStart + previousEnd;
        // Fewer than two bytes left, or any other unit there, means no stored name: the file lies
        // in the bin under its path's last component.
        if (mark + 2 <= size && GetU16(bytes + mark) == kStoredNameMark) {
            if (!ReadPath(bytes, size, mark + 2, &entry.storedName))
                return Damaged("a stored name is not terminated in the file or is too long");
            if (entry.storedName.empty()) return Damaged("an empty stored name");
            // Two units for mark and terminator; the next path must start after them.
            previousEnd += (entry.storedName.size() + 2) * sizeof(wchar_t);
        }
    }
    // Reached only when every entry passed.
    parsed.shape = old ? IndexShape::Old : IndexShape::Current;
    return parsed;
}

std::vector<uint8_t> WriteIndex(const IndexModel& model) {
    const size_t count = model.entries.size();
    if (model.capacity == 0 || count > model.capacity) return {};
    uint64_t size = StringAreaStart(model.capacity);
    for (const IndexEntry& entry : model.entries) {
        // A stored name holding a zero unit would end early when read back, so it is refused.
        if (entry.path.empty() || entry.path.size() > kMaxOriginalPath || entry.path[0] == kStoredNameMark ||
            entry.storedName.size() > kMaxOriginalPath || entry.storedName.find(L'\0') != std::wstring::npos)
            return {};
        size += StringBytes(entry);
    }
    if (size > kMaxIndexBytes) return {};

    // Zero-filled, so slots from `count` up to `capacity` stay zero.
    std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
    // count fits 32 bits as it does not exceed capacity; the header's total saturates while the
    // model's does not.
    WriteIndexHeader(bytes.data(), static_cast<uint32_t>(count), model.capacity, model.Total());
    uint64_t at = StringAreaStart(model.capacity);
    for (size_t i = 0; i < count; ++i) {
        const IndexEntry& entry = model.entries[i];
        uint8_t* slot = bytes.data() + EntryPosition(static_cast<uint32_t>(i));
        PutU32(slot, entry.checksum);
        PutU32(slot + 4, entry.size);
        // Offsets are relative to the string area, as the current format has them.
        PutU32(slot + 8, static_cast<uint32_t>(at - StringAreaStart(model.capacity)));
        PutStrings(bytes.data() + at, entry);
        // Each entry's strings start right after the one before, giving the rising offsets
        // ParseIndex requires.
        at += StringBytes(entry);
    }
    return bytes;
}

} // namespace shell
