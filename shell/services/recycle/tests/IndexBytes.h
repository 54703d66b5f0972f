// Index files written byte by byte for the tests, in the current and the older format, with any
// field as the test wants it, so that damaged indexes can be made on purpose.
// Only the name checksums come from the code under test (NameChecksum, checked on its own).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace recycletest {

struct RawEntry {
    uint32_t checksum = 0;
    uint32_t size = 0;
    uint32_t offset = 0; // as stored: relative (current) or absolute (older format)
};

struct RawIndex {
    uint32_t magic = 0xAAEECCBBu;
    uint32_t count = 0;
    uint32_t capacity = 256;
    uint32_t total = 0;
    std::vector<RawEntry> slots;  // written from slot 0; the rest of the table is zero
    std::vector<uint8_t> strings; // the string area
};

std::vector<uint8_t> Bytes(const RawIndex& index);

// The UTF-16LE bytes of `text` with its terminator.
std::vector<uint8_t> Utf16z(const std::wstring& text);

// A well-formed index holding `paths` with `sizes`, in the current format or (`old`) the older one
// with absolute offsets; checksums are the real ones, of the names in the bin. `names` gives files
// stored names in the bin (none where empty or missing), each written after its path's terminator
// behind the mark 0xFFFF.
RawIndex IndexOf(const std::vector<std::wstring>& paths, const std::vector<uint32_t>& sizes, bool old = false,
                 uint32_t capacity = 256, const std::vector<std::wstring>& names = {});

std::string AsString(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> AsBytes(const std::string& text);

} // namespace recycletest
