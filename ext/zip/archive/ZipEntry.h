// One entry of the archive's table, and the order of the table.
//
// A name is UTF-16 with backslash separators; a folder's name ends with a backslash. The table is
// sorted by CompareNames, which lowers letters and compares everything else by code: a folder's
// whole subtree then follows it contiguously, and the first name after the subtree is the folder's
// name with its final backslash replaced by ']'.
#pragma once

#include <memory>
#include <stdint.h>
#include <string>
#include <string_view>

namespace zip {

// State bits.
constexpr uint8_t kStateFolder = 0x01;
constexpr uint8_t kStateEncrypted = 0x02;
constexpr uint8_t kStateRenamed = 0x04;     // name changed since the last commit
constexpr uint8_t kStateWritten = 0x08;     // written during the current update
constexpr uint8_t kStateSynthesized = 0x10; // folder without a record of its own
constexpr uint8_t kStateAes = 0x20;

constexpr uint64_t kNoLocalHeader = ~uint64_t(0);

struct ZipEntry {
    std::wstring name;
    int8_t depth = 0; // backslashes followed by another character
    uint64_t localOffset = kNoLocalHeader;
    uint64_t centralOffset = 0; // where its central header was last read
    // The entry's id: an ordinal handed out by the table, kept for the whole mount (through
    // renames, commits and discarded updates); 0 until the table gives one.
    uint32_t id = 0;
    uint8_t state = 0;
    uint8_t checkByte = 0; // password check of the traditional cipher
    uint8_t aesStrength = 0;
    uint16_t method = 0; // the real method (under AES too)
    uint32_t dosTime = 0;
    uint64_t size = 0;
    uint64_t packedSize = 0;
    uint32_t crc = 0;
    uint16_t flags = 0;     // general purpose flags as stored
    uint16_t aesVendor = 0; // 1 (AE-1) or 2 (AE-2, no CRC)
    // A new name (a rename) goes out as UTF-8 with flag bit 11 even where the code page has every
    // character: the header came from Unix, where code page bytes that happen to be valid UTF-8 would
    // read back as another name, or its name was UTF-8 already.
    bool renameAsUtf8 = false;
    // Written during the current update with a 64-bit block in its local header (room for sizes of
    // 4 GiB and more): its sizes go there, and into a 24-byte data descriptor.
    bool localZip64 = false;
    // The central header image and stored name bytes of an entry written during the current update.
    std::unique_ptr<uint8_t[]> pending;
    std::string pendingName;

    bool IsFolder() const { return (state & kStateFolder) != 0; }
};

typedef std::unique_ptr<ZipEntry> EntryPtr;

// <0, 0, >0 in the table's order.
int CompareNames(std::wstring_view a, std::wstring_view b);
// `name` begins with `prefix` in the table's sense of equality.
bool HasPrefix(std::wstring_view name, std::wstring_view prefix);
// Backslashes followed by another character.
int NameDepth(std::wstring_view name);

} // namespace zip
