// Little-endian record writing and zlib raw deflate for hand-made archives.
#include "support/ZipBuilder.h"

#include <zlib.h>

namespace ziptest {
namespace {

// Appends the low 16 bits little-endian and drops the higher bits: 0x1234 gives the bytes 0x34,
// 0x12.
void Add16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so 0x12345678 gives the bytes 78 56 34 12.
void Add32(std::string& out, uint32_t v) {
    Add16(out, v & 0xFFFF);
    Add16(out, v >> 16);
}

void Add64(std::string& out, uint64_t v) {
    Add32(out, static_cast<uint32_t>(v));
    Add32(out, static_cast<uint32_t>(v >> 32));
}

// Writes id 1, then 8 bytes per value as the data size, then the values in the order given. Three
// values give a size field of 24 and 28 bytes in all.
std::string Zip64Block(const std::vector<uint64_t>& values) {
    std::string block;
    Add16(block, 0x0001);
    Add16(block, static_cast<uint32_t>(8 * values.size()));
    for (uint64_t value : values)
        Add64(block, value);
    return block;
}

} // namespace

// zlib's CRC-32 seeded with 0.
uint32_t Crc(const std::string& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string Deflate(const std::string& data, int level) {
    z_stream z = {};
    // Negative window bits make raw deflate, with no zlib header or checksum, which is the form
    // stored for method 8.
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus some slack lets a single Z_FINISH call finish; the string is then cut to
    // the bytes produced.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

RawEntry StoredEntry(const std::string& name, const std::string& content) {
    RawEntry entry;
    entry.name = name;
    entry.data = content;
    entry.crc = Crc(content);
    entry.size = static_cast<uint32_t>(content.size());
    return entry;
}

RawEntry DeflatedEntry(const std::string& name, const std::string& content) {
    // The CRC and size stay those of the uncompressed content; only the data and the method
    // change.
    RawEntry entry = StoredEntry(name, content);
    entry.method = 8;
    entry.data = Deflate(content);
    return entry;
}

std::string AesExtra(int vendor, int strength, uint16_t method) {
    std::string extra;
    Add16(extra, 0x9901);
    // Data size 7: vendor version 2 bytes, "AE" 2, strength 1, method 2.
    Add16(extra, 7);
    Add16(extra, static_cast<uint32_t>(vendor));
    extra += "AE";
    extra += static_cast<char>(strength);
    Add16(extra, method);
    return extra;
}

std::string UnicodePathExtra(const std::string& utf8, uint32_t nameCrc, int version) {
    std::string extra;
    Add16(extra, 0x7075);
    // One version byte plus 4 CRC bytes plus the name, so a 3-byte name gives 8.
    Add16(extra, static_cast<uint32_t>(5 + utf8.size()));
    extra += static_cast<char>(version);
    Add32(extra, nameCrc);
    return extra + utf8;
}

std::string BuildZip(const std::vector<RawEntry>& entries, const ArchiveShape& shape) {
    std::string out = shape.prefix;
    // By default, offsets count from the archive's start after the prefix. With a 100-byte prefix,
    // the first entry's offset is 0, or 100 with offsetsCountPrefix.
    const uint32_t base = shape.offsetsCountPrefix ? 0 : static_cast<uint32_t>(shape.prefix.size());
    std::vector<uint32_t> offsets;
    for (const RawEntry& e : entries) {
        const uint16_t flags = e.flags | (e.descriptor ? 0x0008 : 0);
        // When set, storedOffset replaces the true offset in the central header.
        offsets.push_back(e.storedOffset >= 0 ? static_cast<uint32_t>(e.storedOffset)
                                              : static_cast<uint32_t>(out.size()) - base);
        Add32(out, 0x04034B50);
        Add16(out, 20);
        Add16(out, flags);
        Add16(out, e.method);
        Add32(out, e.dosTime);
        // With a descriptor, the local CRC and sizes are 0. With zip64, both sizes are all ones
        // and move into the block prepended below, uncompressed size first.
        Add32(out, e.descriptor ? 0 : e.crc);
        Add32(out, e.zip64 ? 0xFFFFFFFF : (e.descriptor ? 0 : static_cast<uint32_t>(e.data.size())));
        Add32(out, e.zip64 ? 0xFFFFFFFF : (e.descriptor ? 0 : e.size));
        std::string localExtra = e.extra;
        if (e.zip64) localExtra = Zip64Block({e.size, e.data.size()}) + localExtra;
        // The 16-byte zero block goes in front of any other extra.
        if (e.zip64Descriptor) {
            std::string zip64;
            Add16(zip64, 0x0001);
            Add16(zip64, 16);
            zip64.append(16, '\0');
            localExtra = zip64 + localExtra;
        }
        Add16(out, static_cast<uint32_t>(e.name.size()));
        Add16(out, static_cast<uint32_t>(localExtra.size()));
        out += e.name;
        out += localExtra;
        out += e.data;
        // Optional signature, then CRC, compressed size and uncompressed size. With
        // zip64Descriptor, each size gets a zero high word, making it 8 bytes.
        if (e.descriptor) {
            if (e.descriptorSignature) Add32(out, 0x08074B50);
            Add32(out, e.crc);
            Add32(out, static_cast<uint32_t>(e.data.size()));
            if (e.zip64Descriptor) Add32(out, 0);
            Add32(out, e.size);
            if (e.zip64Descriptor) Add32(out, 0);
        }
    }
    // An absolute position; each field written from it subtracts base.
    const uint32_t directoryStart = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        Add32(out, 0x02014B50);
        Add16(out, e.versionMadeBy);
        Add16(out, 20);
        Add16(out, e.flags | (e.descriptor ? 0x0008 : 0));
        Add16(out, e.method);
        Add32(out, e.dosTime);
        // The central header always holds the real CRC and sizes, whether or not there is a
        // descriptor.
        Add32(out, e.crc);
        Add32(out, e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(e.data.size()));
        Add32(out, e.zip64 ? 0xFFFFFFFF : e.size);
        const std::string extra = e.zip64 ? Zip64Block({e.size, e.data.size(), offsets[i]}) + e.extra : e.extra;
        Add16(out, static_cast<uint32_t>(e.name.size()));
        Add16(out, static_cast<uint32_t>(extra.size()));
        // File comment length, disk number and internal attributes, all 0.
        Add16(out, 0);
        Add16(out, 0);
        Add16(out, 0);
        Add32(out, e.externalAttributes);
        Add32(out, e.zip64 ? 0xFFFFFFFF : offsets[i]);
        out += e.name;
        out += extra;
    }
    const uint32_t directorySize = static_cast<uint32_t>(out.size()) - directoryStart;
    if (shape.zip64End) {
        const uint32_t record = static_cast<uint32_t>(out.size()) - base;
        Add32(out, 0x06064B50);
        // 44 counts the fixed bytes after this size field. After the record comes the locator,
        // with the record's offset and a disk total of 1.
        Add64(out, 44);
        Add16(out, 45);
        Add16(out, 45);
        Add32(out, 0);
        Add32(out, 0);
        Add64(out, entries.size());
        Add64(out, entries.size());
        Add64(out, directorySize);
        Add64(out, directoryStart - base);
        Add32(out, 0x07064B50);
        Add32(out, 0);
        Add64(out, record);
        Add32(out, 1);
    }
    Add32(out, 0x06054B50);
    Add16(out, 0);
    Add16(out, 0);
    // With zip64End, these fields are all ones, and the real values are in the 64-bit record.
    Add16(out, shape.zip64End ? 0xFFFF : static_cast<uint32_t>(entries.size()));
    Add16(out, shape.zip64End ? 0xFFFF : static_cast<uint32_t>(entries.size()));
    Add32(out, shape.zip64End ? 0xFFFFFFFF : directorySize);
    Add32(out, shape.zip64End ? 0xFFFFFFFF : directoryStart - base);
    // With commentLengthField false, the length reads 0 while the comment bytes still follow.
    Add16(out, shape.commentLengthField ? static_cast<uint32_t>(shape.comment.size()) : 0);
    out += shape.comment;
    return out;
}

} // namespace ziptest
