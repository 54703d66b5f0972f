// Builds archive bytes by hand, for the shapes our own writer never makes: other tools' names,
// flags, extra fields, data descriptors, comments and data in front of the archive.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

namespace ziptest {

struct RawEntry {
    std::string name; // stored bytes of the name
    std::string data; // stored bytes of the data (already compressed/enciphered)
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t dosTime = 0x5A210000;
    uint32_t crc = 0;  // of the uncompressed data
    uint32_t size = 0; // uncompressed
    uint32_t externalAttributes = 0;
    uint16_t versionMadeBy = 20; // host system in the high byte: 0 DOS, 3 Unix, 10 NTFS
    std::string extra;           // central and local
    bool descriptor = false;     // sizes and CRC after the data (flag bit 3 is set)
    bool descriptorSignature = true;
    // A zip64 block (sizes 0) in the local header and 8-byte sizes in the descriptor, as a
    // streaming writer makes them when it cannot know that the entry stays small.
    bool zip64Descriptor = false;
    // Local header offset as stored; -1 for the true one.
    int64_t storedOffset = -1;
    // Sizes and offset in 64-bit blocks: all three in the central header's, both sizes in the local
    // header's, all ones in their 32-bit fields (as a writer that always uses them makes them).
    bool zip64 = false;
};

// A stored entry of `content`.
RawEntry StoredEntry(const std::string& name, const std::string& content);
// A deflated entry of `content`.
RawEntry DeflatedEntry(const std::string& name, const std::string& content);

struct ArchiveShape {
    std::string prefix; // bytes in front of the archive
    bool offsetsCountPrefix = false;
    std::string comment;
    bool commentLengthField = true; // false: comment bytes follow but the record says 0
    // A 64-bit end record and its locator, all ones in the 32-bit end record's fields.
    bool zip64End = false;
};

std::string BuildZip(const std::vector<RawEntry>& entries, const ArchiveShape& shape = {});

std::string Deflate(const std::string& data, int level = 6);
uint32_t Crc(const std::string& data);

// The AES extra block (vendor version 1 or 2).
std::string AesExtra(int vendor, int strength, uint16_t method);

// A Unicode path block naming the entry `utf8`, for the stored name whose CRC-32 is `nameCrc`.
std::string UnicodePathExtra(const std::string& utf8, uint32_t nameCrc, int version = 1);

} // namespace ziptest
