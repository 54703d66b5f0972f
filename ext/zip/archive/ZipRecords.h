// The on-disk records of a ZIP file (all little-endian) and their field offsets. Records are kept
// as byte images: parsing is reading fields at known offsets, building is writing them.
#pragma once

#include <stdint.h>
#include <string.h>

namespace zip {

inline uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p) {
    return uint64_t(Get32(p)) | (uint64_t(Get32(p + 4)) << 32);
}
inline void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

inline void Put64(uint8_t* p, uint64_t v) {
    Put32(p, static_cast<uint32_t>(v));
    Put32(p + 4, static_cast<uint32_t>(v >> 32));
}

// Local file header: 30 bytes, then name, extra field, data.
namespace local {
constexpr uint32_t kSignature = 0x04034B50;
constexpr uint32_t kSize = 30;
constexpr int kVersionNeeded = 4, kFlags = 6, kMethod = 8, kDosTime = 10, kCrc = 14, kPackedSize = 18,
              kSize32 = 22, kNameLength = 26, kExtraLength = 28;
} // namespace local

// Central directory header: 46 bytes, then name, extra field, comment.
namespace central {
constexpr uint32_t kSignature = 0x02014B50;
constexpr uint32_t kSize = 46;
constexpr int kVersionMadeBy = 4, kVersionNeeded = 6, kFlags = 8, kMethod = 10, kDosTime = 12, kCrc = 16,
              kPackedSize = 20, kSize32 = 24, kNameLength = 28, kExtraLength = 30, kCommentLength = 32,
              kDiskStart = 34, kInternalAttributes = 36, kExternalAttributes = 38, kLocalOffset = 42;
} // namespace central

// End of central directory record: 22 bytes, then the archive comment.
namespace endrec {
constexpr uint32_t kSignature = 0x06054B50;
constexpr uint32_t kSize = 22;
constexpr int kDisk = 4, kDirectoryDisk = 6, kEntriesOnDisk = 8, kTotalEntries = 10, kDirectorySize = 12,
              kDirectoryOffset = 16, kCommentLength = 20;
} // namespace endrec

// The 64-bit end of central directory record: 56 bytes (then extensible data), in front of its
// locator. Its size field counts the bytes after itself.
namespace zip64end {
constexpr uint32_t kSignature = 0x06064B50;
constexpr uint32_t kSize = 56;
constexpr int kRecordSize = 4, kVersionMadeBy = 12, kVersionNeeded = 14, kDisk = 16, kDirectoryDisk = 20,
              kEntriesOnDisk = 24, kTotalEntries = 32, kDirectorySize = 40, kDirectoryOffset = 48;
} // namespace zip64end

// Its locator: 20 bytes right in front of the end record.
namespace zip64locator {
constexpr uint32_t kSignature = 0x07064B50;
constexpr uint32_t kSize = 20;
constexpr int kDisk = 4, kOffset = 8, kDisks = 16;
} // namespace zip64locator

// The 64-bit extra block (ID 1) of central and local headers: the uncompressed size, compressed size,
// local header offset (8 bytes each) and disk number (4 bytes), each present only when its field in
// the header holds all ones; a local header has both sizes or neither.
namespace zip64extra {
constexpr uint16_t kId = 0x0001;
constexpr uint32_t kSizesOnly = 4 + 16;
constexpr uint32_t kMaxSize = 4 + 28;
} // namespace zip64extra

constexpr uint32_t kAllOnes32 = 0xFFFFFFFF;
constexpr uint16_t kAllOnes16 = 0xFFFF;

// Data descriptor after the data of an entry with flag bit 3; the signature is optional.
namespace descriptor {
constexpr uint32_t kSignature = 0x08074B50;
constexpr uint32_t kSize = 16;
constexpr uint32_t kSizeWithoutSignature = 12;
constexpr uint32_t kSize64 = 24; // with signature, for entries with a 64-bit extra block in the local header
} // namespace descriptor

// The WinZip AES extra block: ID, size 7, vendor version, "AE", strength, real method.
namespace aesextra {
constexpr uint16_t kId = 0x9901;
constexpr uint16_t kDataSize = 7;
constexpr uint32_t kSize = 11;
constexpr uint16_t kVendorAe1 = 1;
constexpr uint16_t kVendorAe2 = 2;

// Writes the block (kSize bytes) for an AE-1 entry of this strength whose data uses `method`.
inline void Write(uint8_t* out, uint8_t strength, uint16_t method) {
    Put16(out, kId);
    Put16(out + 2, kDataSize);
    Put16(out + 4, kVendorAe1);
    out[6] = 'A';
    out[7] = 'E';
    out[8] = strength;
    Put16(out + 9, method);
}
} // namespace aesextra

// The Unicode path block of central and local headers: version (1), the CRC-32 of the header's
// stored name bytes, then the name in UTF-8 (the rest of the block). It names the entry only while the
// CRC matches: a tool that renames an entry without knowing the block leaves it behind.
namespace unicodepath {
constexpr uint16_t kId = 0x7075;
constexpr uint8_t kVersion = 1;
constexpr uint32_t kFixedSize = 5;
} // namespace unicodepath

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagMaximum = 0x0002;
constexpr uint16_t kFlagFast = 0x0004;
constexpr uint16_t kFlagDescriptor = 0x0008;
constexpr uint16_t kFlagUtf8 = 0x0800;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kMethodAes = 99;

constexpr uint16_t kVersion20 = 20;
constexpr uint16_t kVersion45 = 45; // what 64-bit records need
constexpr uint32_t kMaxEntries = 0xFFFF; // without 64-bit records

} // namespace zip
