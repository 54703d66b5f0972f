// The two passes of a commit. Untouched entries are copied byte for byte; only what the table
// changed (names of renamed entries, records of folders that had none) is written from memory.
#include "archive/CommitWriter.h"
#include "archive/NameCodec.h"
#include "archive/ZipRecords.h"
#include "streams/BufferSizing.h"

#include <new>
#include <string>

namespace zip {
namespace {

constexpr uint16_t kZip64ExtraId = zip64extra::kId;
constexpr uint32_t kMaxExtra = 0xFFFF;

// The extra field without its 64-bit blocks: those are made anew from the table's values.
std::string WithoutZip64Blocks(const uint8_t* extra, size_t length) {
    std::string kept;
    size_t at = 0;
    // Each block is a 2-byte id and a 2-byte data length, then that data. Example: a 12-byte zip64
    // block followed by an 8-byte other block keeps only the last 8; a length running past the end
    // stops the walk.
    while (at + 4 <= length) {
        const uint16_t size = Get16(extra + at + 2);
        if (at + 4 + size > length) break;
        if (Get16(extra + at) != kZip64ExtraId)
            kept.append(reinterpret_cast<const char*>(extra + at), 4 + size);
        at += 4 + size;
    }
    // Bytes that form no whole block are kept as they were.
    if (at < length) kept.append(reinterpret_cast<const char*>(extra + at), length - at);
    return kept;
}

// Walks the same id-and-length headers but tests only ids; it stops once fewer than 4 bytes remain
// for a header.
bool HasExtraBlock(const uint8_t* extra, size_t length, uint16_t id) {
    for (size_t at = 0; at + 4 <= length; at += 4 + Get16(extra + at + 2))
        if (Get16(extra + at) == id) return true;
    return false;
}

// The descriptor's signature is optional; some writers leave it out. The CRC that follows it (or
// stands first without it) tells the two forms apart, even for a CRC that looks like the signature.
bool DescriptorIsSigned(const uint8_t first[8], uint32_t crc) {
    // A signature followed by the entry's CRC is the signed form; a CRC first is the unsigned
    // form, even when that CRC equals the signature, unless the next word also equals the CRC.
    // Otherwise the first word alone decides.
    const uint32_t a = Get32(first), b = Get32(first + 4);
    if (a == descriptor::kSignature && b == crc) return true;
    if (a == crc) return false;
    return a == descriptor::kSignature;
}

bool RenameAsUtf8(const ZipEntry& entry) {
    // A renamed entry is encoded as UTF-8 when its flags already had the bit or the table asks for
    // it.
    return (entry.flags & kFlagUtf8) != 0 || entry.renameAsUtf8;
}

// Run makes two passes over the table: local records first, then central headers and the end
// records. m_offsets carries each entry's new local header offset from the first pass to the
// second, and m_buffer serves Copy.
class Writer {
  public:
    Writer(const EntryTable& table, const CommitSource& source, BufferedStream& output,
           const CommitSettings& settings)
        : m_table(table), m_source(source), m_out(output), m_settings(settings) {}

    Status Run();

  private:
    bool ImpliedFolder(size_t i) const;
    Status Progress(size_t i, int base) const;
    Status Offset(uint64_t* offset) const;
    Status Copy(int64_t from, uint64_t count);
    Status Put(const void* data, size_t size) { return WriteAll(m_out, data, static_cast<uint32_t>(size)); }
    Status CopyEntry(size_t i);
    Status WriteFolderRecord(size_t i);
    Status WriteCentralHeader(size_t i);
    Status WriteEndRecord(uint64_t start, uint64_t count);

    const EntryTable& m_table;
    const CommitSource& m_source;
    BufferedStream& m_out;
    const CommitSettings& m_settings;
    std::vector<uint64_t> m_offsets;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_bufferSize = 0;
};

bool Writer::ImpliedFolder(size_t i) const {
    // In place, a record that is in the file stays in the directory: a local header that no
    // directory entry names is taken for damage by some readers.
    if (m_source.inPlace && !(m_table.At(i).state & kStateSynthesized)) return false;
    // Otherwise an entry with children in the table is left out of both passes, so local records
    // and the header count stay consistent.
    return m_table.HasChildren(i);
}

Status Writer::Progress(size_t i, int base) const {
    if (!m_settings.progress) return kOk;
    // Each pass fills half the scale: with 4 entries the first pass reports 12, 25, 37, 50 and the
    // second, with base 50, reports 62, 75, 87, 100. A negative answer from the callback aborts.
    const int percent = base + static_cast<int>(50 * (i + 1) / m_table.Size());
    return m_settings.progress(percent, m_settings.progressData) < 0 ? ZIP_E_ABORTED : kOk;
}

Status Writer::Offset(uint64_t* offset) const {
    // Tell on the buffered output is the logical position, so bytes still buffered count toward
    // the offset.
    const int64_t position = m_out.Tell();
    if (position < 0) return kErrReadFault;
    *offset = static_cast<uint64_t>(position);
    return kOk;
}

Status Writer::Copy(int64_t from, uint64_t count) {
    if (from < 0) return ZIP_E_STRUCTURE;
    while (count > 0) {
        // Copies in chunks of at most m_bufferSize, each read at an explicit source position, so
        // the source's own position never matters.
        const uint32_t take = count < m_bufferSize ? static_cast<uint32_t>(count) : m_bufferSize;
        ZIP_RETURN_IF_FAILED(ReadAt(*m_source.file, from, m_buffer.get(), take, ZIP_E_SHORT_COPY));
        ZIP_RETURN_IF_FAILED(Put(m_buffer.get(), take));
        from += take;
        count -= take;
    }
    return kOk;
}

Status Writer::CopyEntry(size_t i) {
    const ZipEntry& entry = m_table.At(i);
    if (entry.localOffset == kNoLocalHeader) return ZIP_E_STRUCTURE;
    // offsetDelta moves the table's offset to where the header lies in the source file.
    const int64_t at = int64_t(entry.localOffset) + m_source.offsetDelta;
    uint8_t header[local::kSize];
    ZIP_RETURN_IF_FAILED(ReadAt(*m_source.file, at, header, sizeof(header), ZIP_E_TRUNCATED));
    // Never copy what is not a local header: the result would replace the archive with garbage.
    if (Get32(header) != local::kSignature) return ZIP_E_STRUCTURE;
    const uint16_t flags = Get16(header + local::kFlags);
    const uint32_t nameLength = Get16(header + local::kNameLength);
    const uint32_t extraLength = Get16(header + local::kExtraLength);
    // Taken before anything of this entry is written, so it names where its local header starts in
    // the output.
    ZIP_RETURN_IF_FAILED(Offset(&m_offsets[i]));
    // A renamed entry gets its new name and a matching UTF-8 flag; the extra field is copied from
    // behind the old name, whose length still comes from the source header.
    if (entry.state & kStateRenamed) {
        std::string name;
        bool utf8 = false;
        ZIP_RETURN_IF_FAILED(EncodeName(entry.name, m_settings.codePage, RenameAsUtf8(entry), &name, &utf8));
        Put16(header + local::kFlags, (flags & ~kFlagUtf8) | (utf8 ? kFlagUtf8 : 0));
        Put16(header + local::kNameLength, static_cast<uint32_t>(name.size()));
        ZIP_RETURN_IF_FAILED(Put(header, sizeof(header)));
        ZIP_RETURN_IF_FAILED(Put(name.data(), name.size()));
        ZIP_RETURN_IF_FAILED(Copy(at + local::kSize + nameLength, extraLength));
    } else {
        ZIP_RETURN_IF_FAILED(Put(header, sizeof(header)));
        ZIP_RETURN_IF_FAILED(Copy(at + local::kSize, nameLength + extraLength));
    }
    // Data begins after the source's name and extra field, whatever the new name's length.
    const int64_t data = at + local::kSize + nameLength + extraLength;
    ZIP_RETURN_IF_FAILED(Copy(data, entry.packedSize));
    if (!(flags & kFlagDescriptor)) return kOk;
    // An entry with a zip64 block in its local header has 8-byte sizes in its descriptor.
    bool zip64 = false;
    if (extraLength > 0) {
        std::vector<uint8_t> extra(extraLength);
        ZIP_RETURN_IF_FAILED(ReadAt(*m_source.file, at + local::kSize + nameLength, extra.data(), extraLength,
                                    ZIP_E_TRUNCATED));
        zip64 = HasExtraBlock(extra.data(), extraLength, kZip64ExtraId);
    }
    const int64_t descriptorAt = data + entry.packedSize;
    uint8_t first[8];
    ZIP_RETURN_IF_FAILED(ReadAt(*m_source.file, descriptorAt, first, sizeof(first), ZIP_E_SHORT_COPY));
    // Signed adds 4 bytes of signature to the 4-byte CRC, and the two sizes take 8 or, with zip64,
    // 16 bytes; a signed zip64 descriptor therefore copies 24 bytes.
    const uint32_t sizeFields = zip64 ? 16 : 8;
    return Copy(descriptorAt, (DescriptorIsSigned(first, entry.crc) ? 8 : 4) + sizeFields);
}

Status Writer::WriteFolderRecord(size_t i) {
    std::string name;
    bool utf8 = false;
    ZIP_RETURN_IF_FAILED(EncodeName(m_table.At(i).name, m_settings.codePage, false, &name, &utf8));
    ZIP_RETURN_IF_FAILED(Offset(&m_offsets[i]));
    // Zero-filled, so CRC, sizes, method and extra length stay 0; only signature, version, UTF-8
    // flag, time field and name length are set.
    uint8_t header[local::kSize] = {};
    Put32(header, local::kSignature);
    Put16(header + local::kVersionNeeded, kVersion20);
    Put16(header + local::kFlags, utf8 ? kFlagUtf8 : 0);
    Put32(header + local::kDosTime, 0xFFFFFFFF);
    Put16(header + local::kNameLength, static_cast<uint32_t>(name.size()));
    ZIP_RETURN_IF_FAILED(Put(header, sizeof(header)));
    return Put(name.data(), name.size());
}

Status Writer::WriteCentralHeader(size_t i) {
    const ZipEntry& entry = m_table.At(i);
    uint8_t header[central::kSize] = {};
    std::string name;
    std::string extra; // without 64-bit blocks
    bool utf8 = false;
    int64_t commentFrom = 0;
    uint32_t commentLength = 0;
    // The header comes from one of three sources: the copy kept in entry.pending for an entry
    // marked written, a fresh one for a synthesized entry, or the source's central directory at
    // centralOffset.
    if (entry.state & kStateWritten) {
        memcpy(header, entry.pending.get(), sizeof(header));
        name = entry.pendingName;
        // The AES extra block is rebuilt from the entry's strength and method rather than taken
        // from stored bytes.
        if (entry.state & kStateAes) {
            uint8_t aes[aesextra::kSize];
            aesextra::Write(aes, entry.aesStrength, entry.method);
            extra.assign(reinterpret_cast<const char*>(aes), sizeof(aes));
        }
    } else if (entry.state & kStateSynthesized) {
        ZIP_RETURN_IF_FAILED(EncodeName(entry.name, m_settings.codePage, false, &name, &utf8));
        Put16(header + central::kVersionMadeBy, kVersion20);
        Put16(header + central::kVersionNeeded, kVersion20);
        Put16(header + central::kFlags, utf8 ? kFlagUtf8 : 0);
        Put32(header + central::kDosTime, 0xFFFFFFFF);
        Put32(header + central::kExternalAttributes, 0x10);
    } else {
        ZIP_RETURN_IF_FAILED(
            ReadAt(*m_source.file, int64_t(entry.centralOffset), header, sizeof(header), ZIP_E_TRUNCATED));
        if (Get32(header) != central::kSignature) return ZIP_E_STRUCTURE;
        const uint32_t nameLength = Get16(header + central::kNameLength);
        const uint32_t extraLength = Get16(header + central::kExtraLength);
        const int64_t nameAt = int64_t(entry.centralOffset) + central::kSize;
        // The comment is not read here; its source range is noted and copied after the name and
        // extra field.
        commentFrom = nameAt + nameLength + extraLength;
        commentLength = Get16(header + central::kCommentLength);
        if (entry.state & kStateRenamed) {
            ZIP_RETURN_IF_FAILED(
                EncodeName(entry.name, m_settings.codePage, RenameAsUtf8(entry), &name, &utf8));
            const uint16_t flags = Get16(header + central::kFlags);
            Put16(header + central::kFlags, (flags & ~kFlagUtf8) | (utf8 ? kFlagUtf8 : 0));
        } else {
            name.resize(nameLength);
            ZIP_RETURN_IF_FAILED(ReadAt(*m_source.file, nameAt, name.data(), nameLength, ZIP_E_TRUNCATED));
        }
        std::vector<uint8_t> stored(extraLength);
        ZIP_RETURN_IF_FAILED(
            ReadAt(*m_source.file, nameAt + nameLength, stored.data(), extraLength, ZIP_E_TRUNCATED));
        // Old zip64 blocks are stripped so the one built below is the only one.
        extra = WithoutZip64Blocks(stored.data(), stored.size());
    }
    // Sizes and the offset from the table, 64-bit ones in a block of their own where they need it.
    uint8_t block[zip64extra::kMaxSize];
    // The block starts at 4 to leave room for its id and length. A value at or above kAllOnes32
    // puts all ones in the header and 8 bytes in the block, in the order size, packed size,
    // offset; with only the offset that large the block is 12 bytes.
    uint32_t blockLength = 4;
    const auto field = [&](int at, uint64_t value) {
        if (value < kAllOnes32) {
            Put32(header + at, static_cast<uint32_t>(value));
            return;
        }
        Put32(header + at, kAllOnes32);
        Put64(block + blockLength, value);
        blockLength += 8;
    };
    const bool folder = (entry.state & kStateSynthesized) != 0;
    field(central::kSize32, folder ? 0 : entry.size);
    field(central::kPackedSize, folder ? 0 : entry.packedSize);
    field(central::kLocalOffset, m_offsets[i]);
    // Using a zip64 block raises version needed to at least kVersion45.
    if (blockLength > 4) {
        Put16(block, kZip64ExtraId);
        Put16(block + 2, blockLength - 4);
        extra.append(reinterpret_cast<const char*>(block), blockLength);
        if (Get16(header + central::kVersionNeeded) < kVersion45) Put16(header + central::kVersionNeeded, kVersion45);
    }
    if (extra.size() > kMaxExtra) return ZIP_E_STRUCTURE;
    Put32(header, central::kSignature);
    Put16(header + central::kNameLength, static_cast<uint32_t>(name.size()));
    Put16(header + central::kExtraLength, static_cast<uint32_t>(extra.size()));
    Put16(header + central::kDiskStart, 0);
    ZIP_RETURN_IF_FAILED(Put(header, sizeof(header)));
    ZIP_RETURN_IF_FAILED(Put(name.data(), name.size()));
    ZIP_RETURN_IF_FAILED(Put(extra.data(), extra.size()));
    // Only entries read from the source carry a comment; the other two kinds get none.
    return commentLength ? Copy(commentFrom, commentLength) : kOk;
}

Status Writer::WriteEndRecord(uint64_t start, uint64_t count) {
    uint64_t end = 0;
    ZIP_RETURN_IF_FAILED(Offset(&end));
    // Directory size is the span written since start, measured on the output's logical position.
    const uint64_t size = end - start;
    // 64-bit records only where the 32-bit ones cannot hold the values.
    if (count >= kAllOnes16 || size >= kAllOnes32 || start >= kAllOnes32) {
        uint8_t record[zip64end::kSize + zip64locator::kSize] = {};
        Put32(record, zip64end::kSignature);
        // The record size excludes the 12 bytes of signature and of the size field itself.
        Put64(record + zip64end::kRecordSize, zip64end::kSize - 12);
        Put16(record + zip64end::kVersionMadeBy, kVersion45);
        Put16(record + zip64end::kVersionNeeded, kVersion45);
        Put64(record + zip64end::kEntriesOnDisk, count);
        Put64(record + zip64end::kTotalEntries, count);
        Put64(record + zip64end::kDirectorySize, size);
        Put64(record + zip64end::kDirectoryOffset, start);
        uint8_t* locator = record + zip64end::kSize;
        Put32(locator, zip64locator::kSignature);
        // end was measured before this record was written, so it is the zip64 end record's own
        // offset.
        Put64(locator + zip64locator::kOffset, end);
        Put32(locator + zip64locator::kDisks, 1);
        ZIP_RETURN_IF_FAILED(Put(record, sizeof(record)));
    }
    const std::vector<uint8_t>& comment = *m_settings.comment;
    // The comment length is a 16-bit field: a 70000-byte comment keeps its first 65535 bytes.
    const uint32_t commentLength = comment.size() > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(comment.size());
    uint8_t record[endrec::kSize] = {};
    Put32(record, endrec::kSignature);
    const uint32_t count16 = count >= kAllOnes16 ? kAllOnes16 : static_cast<uint32_t>(count);
    Put16(record + endrec::kEntriesOnDisk, count16);
    Put16(record + endrec::kTotalEntries, count16);
    Put32(record + endrec::kDirectorySize, size >= kAllOnes32 ? kAllOnes32 : static_cast<uint32_t>(size));
    Put32(record + endrec::kDirectoryOffset, start >= kAllOnes32 ? kAllOnes32 : static_cast<uint32_t>(start));
    Put16(record + endrec::kCommentLength, commentLength);
    ZIP_RETURN_IF_FAILED(Put(record, sizeof(record)));
    if (commentLength) ZIP_RETURN_IF_FAILED(Put(comment.data(), commentLength));
    // The final Flush pushes out what the buffer still holds and returns any write error kept from
    // earlier.
    return m_out.Flush();
}

Status Writer::Run() {
    const size_t count = m_table.Size();
    m_offsets.assign(count, 0);
    // Unchanged entries go through one buffer: small on a device short of memory, large enough
    // elsewhere that copying a large archive is not dominated by calls into the file system.
    m_bufferSize = CopyBufferSize(FreePhysicalMemory());
    // If the sized buffer cannot be allocated, one retry uses kSmallCopyBuffer before giving up.
    m_buffer.reset(new (std::nothrow) uint8_t[m_bufferSize]);
    if (!m_buffer && m_bufferSize > kSmallCopyBuffer) {
        m_bufferSize = kSmallCopyBuffer;
        m_buffer.reset(new (std::nothrow) uint8_t[m_bufferSize]);
    }
    if (!m_buffer) return kErrNoMemory;
    for (size_t i = 0; i < count; ++i) {
        ZIP_RETURN_IF_FAILED(Progress(i, 0));
        const ZipEntry& entry = m_table.At(i);
        if (ImpliedFolder(i)) continue;
        // An entry marked written is already in the output; its recorded offset is used, shifted
        // by writtenShift when writing in place.
        if (entry.state & kStateWritten) {
            m_offsets[i] = entry.localOffset + (m_source.inPlace ? m_source.writtenShift : 0);
            continue;
        }
        // In place, an entry taken from the source stays where it is: nothing is copied, only its
        // offset is recorded.
        if (m_source.inPlace && !(entry.state & kStateSynthesized)) {
            if (entry.localOffset == kNoLocalHeader) return ZIP_E_STRUCTURE;
            m_offsets[i] = entry.localOffset + m_source.offsetDelta;
            continue;
        }
        // The rest are either folder records made from the name alone or copies of source entries.
        ZIP_RETURN_IF_FAILED((entry.state & kStateSynthesized) ? WriteFolderRecord(i) : CopyEntry(i));
    }
    uint64_t start = 0, headers = 0;
    ZIP_RETURN_IF_FAILED(Offset(&start));
    for (size_t i = 0; i < count; ++i) {
        ZIP_RETURN_IF_FAILED(Progress(i, 50));
        if (ImpliedFolder(i)) continue;
        ZIP_RETURN_IF_FAILED(WriteCentralHeader(i));
        ++headers;
    }
    return WriteEndRecord(start, headers);
}

} // namespace

Status WriteArchive(const EntryTable& table, const CommitSource& source, BufferedStream& output,
                    const CommitSettings& settings) {
    Writer writer(table, source, output, settings);
    return writer.Run();
}

} // namespace zip
