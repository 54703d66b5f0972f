// Index files written by hand for the tests.
#include "IndexBytes.h"
#include "recycle/NameChecksum.h"

namespace recycletest {
namespace {

// Writes value little-endian into the four bytes from at; the caller must already have made room
// for them.
void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

std::vector<uint8_t> Bytes(const RawIndex& index) {
    // The table is sized from the capacity field. With 256 slots it is 16 + 256 * 12 = 3088 bytes,
    // all zero, so unwritten slots read as zero.
    const size_t table = 16 + static_cast<size_t>(index.capacity) * 12;
    std::vector<uint8_t> bytes(table, 0);
    Put(bytes, 0, index.magic);
    Put(bytes, 4, index.count);
    Put(bytes, 8, index.capacity);
    Put(bytes, 12, index.total);
    for (size_t i = 0; i < index.slots.size(); ++i) {
        const size_t at = 16 + i * 12;
        // Slots beyond the capacity stretch the table, so a test can write more slots than its
        // header claims.
        if (at + 12 > bytes.size()) bytes.resize(at + 12, 0);
        Put(bytes, at, index.slots[i].checksum);
        Put(bytes, at + 4, index.slots[i].size);
        Put(bytes, at + 8, index.slots[i].offset);
    }
    // The string area follows the table directly.
    bytes.insert(bytes.end(), index.strings.begin(), index.strings.end());
    return bytes;
}

std::vector<uint8_t> Utf16z(const std::wstring& text) {
    std::vector<uint8_t> bytes;
    // Each UTF-16 unit goes out low byte first, and a two-byte zero ends the text: \a\x.txt has 8
    // units and takes 18 bytes.
    for (wchar_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

RawIndex IndexOf(const std::vector<std::wstring>& paths, const std::vector<uint32_t>& sizes, bool old,
                 uint32_t capacity, const std::vector<std::wstring>& names) {
    RawIndex index;
    index.magic = old ? 0xEEBBCCAAu : 0xAAEECCBBu;
    index.capacity = capacity;
    index.count = static_cast<uint32_t>(paths.size());
    // Older offsets count from the start of the file, so they begin after the header and table;
    // current ones count from the start of the string area.
    const uint32_t base = old ? 16 + capacity * 12 : 0;
    uint64_t total = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::wstring stored = i < names.size() ? names[i] : L"";
        const std::wstring name = stored.empty() ? paths[i].substr(paths[i].rfind(L'\\') + 1) : stored;
        RawEntry entry;
        entry.checksum = shell::NameChecksum(name);
        entry.size = sizes[i];
        entry.offset = base + static_cast<uint32_t>(index.strings.size());
        index.slots.push_back(entry);
        const std::vector<uint8_t> text = Utf16z(paths[i]);
        index.strings.insert(index.strings.end(), text.begin(), text.end());
        if (!stored.empty()) {
            const std::vector<uint8_t> marked = Utf16z(L"\xFFFF" + stored);
            index.strings.insert(index.strings.end(), marked.begin(), marked.end());
        }
        total += sizes[i];
    }
    // The header's total stops at 0xFFFFFFFF rather than wrapping.
    index.total = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
    return index;
}

// Byte-for-byte copies between the vectors built here and the strings the fixture's files are
// written and read as.
std::string AsString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> AsBytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace recycletest
