// Creating entries of ZipArchive: the local header goes out at once, the data through an entry
// stream, and the sizes, CRC and trailer when the stream is closed.
#include "archive/ZipArchive.h"
#include "archive/NameCodec.h"
#include "archive/ScopeExit.h"
#include "archive/ZipRecords.h"
#include "streams/EntryStream.h"

#include <new>
#include <string.h>

namespace zip {
namespace {

constexpr uint32_t kKeptAttributes = 0x13; // read-only, hidden, folder

// Whether a new entry's local header gets room for 64-bit sizes: when the size the caller expects
// could come to 4 GiB with deflate's worst growth and a cipher's overhead, and when it expects none.
// The local header is written before the data, so this is decided up front; an entry without the
// room that grows to 4 GiB anyway cannot be stored.
bool ReservesZip64(const EntryInfo* info) {
    if (!info || !(info->mask & kInfoSizes)) return true;
    const uint64_t bound = info->size + (info->size >> 11) + 4096;
    return bound >= kAllOnes32;
}
constexpr uint16_t kVersionAes = 51; // what WinZip AES entries need to be extracted

bool AsksForFolder(std::wstring_view path, const EntryInfo* info) {
    return (!path.empty() && path.back() == L'\\') ||
           (info && (info->mask & kInfoAttributes) && (info->attributes & kEntryAttrFolder));
}

} // namespace

Status ZipArchive::CreateEntry(std::wstring_view path, uint32_t access, EntryInfo* info, const wchar_t* password,
                               ByteStream** stream) {
    const bool folder = AsksForFolder(path, info);
    std::wstring name(path);
    if (!name.empty() && name.back() == L'\\') name.pop_back();
    ZIP_RETURN_IF_FAILED(CheckNewName(name));

    // Lookups without an index: entries added in this update can wait to be merged into the table.
    bool replacing = false;
    if (const ZipEntry* existing = m_table.FindEntry(name, Lookup::FileOrFolder)) {
        if (existing->IsFolder() != folder) return ZIP_E_KIND_MISMATCH;
        replacing = !folder && (access & kOpenReplace) && stream;
        if (!replacing) {
            FillInfo(*existing, info);
            return kErrFileExists;
        }
    }
    const size_t slash = name.rfind(L'\\');
    if (slash != std::wstring::npos &&
        !m_table.FindEntry(std::wstring_view(name).substr(0, slash), Lookup::FolderOnly))
        return kErrPathNotFound;
    if (m_writing) return ZIP_E_BUSY;
    if (folder) name += L'\\';
    if (name.size() > kMaxNameLength) return kErrNameTooLong;
    std::string encoded;
    bool utf8 = false;
    ZIP_RETURN_IF_FAILED(EncodeName(name, m_codePage, false, &encoded, &utf8));
    const bool encrypt = !folder && password && *password;
    SecretBytes secret;
    if (encrypt) {
        // AES keys come from UTF-8, as the common AES tools make them; the traditional cipher
        // takes the archive's code page when it has every character.
        const bool converted = m_aes ? secret.AssignUtf8(password)
                                     : (secret.AssignInCodePage(password, SystemCodePage(m_codePage)) ||
                                        secret.AssignUtf8(password));
        if (!converted) return ZIP_E_BAD_PASSWORD;
    }
    // Room for the stream and the entry is made now: once the entry is being written, and when it
    // goes into the table, nothing may fail.
    m_openStreams.reserve(m_openStreams.size() + 1);
    m_table.ReserveOneMore();
    ZIP_RETURN_IF_FAILED(BeginUpdate());
    ScopeExit discardOnFailure([&] { CommitUpdate(false, nullptr, nullptr); });

    auto entry = std::make_unique<ZipEntry>();
    entry->pending.reset(new uint8_t[central::kSize]());
    const bool deflate = !folder && m_level > 0;
    entry->name = name;
    entry->pendingName = encoded;
    entry->depth = static_cast<int8_t>(NameDepth(name));
    entry->state = kStateWritten | (folder ? kStateFolder : 0);
    entry->method = deflate ? kMethodDeflated : kMethodStored;
    entry->dosTime = (info && (info->mask & kInfoTime) && info->dosTime != 0) ? info->dosTime : kNoDosTime;
    uint16_t flags = utf8 ? kFlagUtf8 : 0;
    if (deflate && m_level < 3) flags |= kFlagFast;
    if (deflate && m_level >= 8) flags |= kFlagMaximum;
    uint16_t storedMethod = entry->method;
    uint16_t extraLength = 0;
    uint16_t versionNeeded = kVersion20;
    if (encrypt) {
        flags |= kFlagEncrypted;
        entry->state |= kStateEncrypted;
        if (m_aes) {
            storedMethod = kMethodAes;
            extraLength = aesextra::kSize;
            versionNeeded = kVersionAes;
            entry->state |= kStateAes;
            entry->aesStrength = static_cast<uint8_t>(m_aesStrength);
            entry->aesVendor = aesextra::kVendorAe1;
        } else {
            flags |= kFlagDescriptor;
        }
        entry->checkByte = static_cast<uint8_t>(entry->dosTime >> 8);
    }
    entry->flags = flags;
    entry->localZip64 = !folder && ReservesZip64(info);
    if (entry->localZip64) versionNeeded = kVersion45 > versionNeeded ? kVersion45 : versionNeeded;
    uint8_t* pending = entry->pending.get();
    Put32(pending, central::kSignature);
    Put16(pending + central::kVersionMadeBy, kVersion20);
    Put16(pending + central::kVersionNeeded, versionNeeded);
    Put16(pending + central::kFlags, flags);
    Put16(pending + central::kMethod, storedMethod);
    Put32(pending + central::kDosTime, entry->dosTime);
    Put16(pending + central::kNameLength, static_cast<uint32_t>(encoded.size()));
    Put16(pending + central::kExtraLength, extraLength);
    uint32_t attributes = (info && (info->mask & kInfoAttributes)) ? (info->attributes & kKeptAttributes) : 0;
    if (folder) attributes |= kEntryAttrFolder;
    Put32(pending + central::kExternalAttributes, attributes);

    ZIP_RETURN_IF_FAILED(WriteLocalHeader(*entry, encoded));
    ZipEntry* created = entry.get();
    if (folder || !stream) {
        // Nothing to wait for: a folder, or a file without data.
        m_table.Insert(std::move(entry));
        if (folder) {
            discardOnFailure.Dismiss();
            return CommitUpdate(true, nullptr, nullptr);
        }
    }

    std::unique_ptr<EntryStream> writer;
    ZIP_RETURN_IF_FAILED(TakeStream(true, deflate, &writer));
    EntryWritePlan plan;
    plan.deflated = deflate;
    plan.cipher = !encrypt ? Cipher::None : (m_aes ? Cipher::Aes : Cipher::Traditional);
    plan.aesStrength = created->aesStrength;
    plan.dosTime = created->dosTime;
    ZIP_RETURN_IF_FAILED(writer->BeginWrite(m_output.get(), plan, secret));
    FillInfo(*created, &writer->Info());
    m_openStreams.push_back(std::move(writer)); // room was reserved
    discardOnFailure.Dismiss();
    if (entry) m_held = std::move(entry);
    m_writing = created;
    m_replacing = replacing;
    m_writeStream = m_openStreams.back().get();
    if (!stream) return CloseStream(m_writeStream);
    *stream = m_writeStream;
    return kOk;
}

Status ZipArchive::WriteLocalHeader(ZipEntry& entry, const std::string& name) {
    const int64_t position = m_output->Tell();
    if (position < 0) return kErrReadFault;
    entry.localOffset = static_cast<uint64_t>(position);
    uint8_t* pending = entry.pending.get();
    // The central header's offset and sizes are written from the table at commit.
    uint8_t header[local::kSize];
    Put32(header, local::kSignature);
    // The local header carries the same fields as the central one, from "version needed" on.
    memcpy(header + local::kVersionNeeded, pending + central::kVersionNeeded, 26);
    uint8_t extra[zip64extra::kSizesOnly + aesextra::kSize] = {};
    uint32_t extraLength = 0;
    if (entry.localZip64) {
        // Sizes of zero for now, the real ones when the entry is finished.
        Put32(header + local::kPackedSize, kAllOnes32);
        Put32(header + local::kSize32, kAllOnes32);
        Put16(extra, zip64extra::kId);
        Put16(extra + 2, zip64extra::kSizesOnly - 4);
        extraLength = zip64extra::kSizesOnly;
    }
    if (entry.state & kStateAes) {
        aesextra::Write(extra + extraLength, entry.aesStrength, entry.method);
        extraLength += aesextra::kSize;
    }
    Put16(header + local::kExtraLength, extraLength);
    ZIP_RETURN_IF_FAILED(WriteAll(*m_output, header, local::kSize));
    ZIP_RETURN_IF_FAILED(WriteAll(*m_output, name.data(), static_cast<uint32_t>(name.size())));
    return extraLength ? WriteAll(*m_output, extra, extraLength) : kOk;
}

Status ZipArchive::FinishWrittenEntry(EntryStream& stream) {
    WrittenData written;
    ZIP_RETURN_IF_FAILED(stream.EndWrite(&written));
    ZipEntry& entry = *m_writing;
    const bool wide = written.size >= kAllOnes32 || written.packedSize >= kAllOnes32;
    // No room was made for 64-bit sizes: the entry grew beyond what the caller said it would be.
    if (wide && !entry.localZip64) return kErrFileTooLarge;
    entry.crc = written.crc;
    entry.size = written.size;
    entry.packedSize = written.packedSize;
    uint8_t* pending = entry.pending.get();
    Put32(pending + central::kCrc, written.crc);
    if (entry.state & kStateAes) {
        ZIP_RETURN_IF_FAILED(WriteAll(*m_output, written.authCode, sizeof(written.authCode)));
    } else if (entry.state & kStateEncrypted) {
        uint8_t descriptor[descriptor::kSize64];
        Put32(descriptor, descriptor::kSignature);
        Put32(descriptor + 4, written.crc);
        uint32_t length = descriptor::kSize;
        if (entry.localZip64) {
            Put64(descriptor + 8, written.packedSize);
            Put64(descriptor + 16, written.size);
            length = descriptor::kSize64;
        } else {
            Put32(descriptor + 8, static_cast<uint32_t>(written.packedSize));
            Put32(descriptor + 12, static_cast<uint32_t>(written.size));
        }
        ZIP_RETURN_IF_FAILED(WriteAll(*m_output, descriptor, length));
    }
    const int64_t end = m_output->Tell();
    // A seek flushes the buffer: its failure is that of the write.
    const auto seekFailure = [&] {
        return m_output->LastError() != kOk ? m_output->LastError() : kErrReadFault;
    };
    const auto patch = [&](int64_t at, const uint8_t* bytes, uint32_t length) {
        if (m_output->Seek(at) != at) return seekFailure();
        return WriteAll(*m_output, bytes, length);
    };
    uint8_t fields[12];
    Put32(fields, written.crc);
    if (entry.localZip64) {
        ZIP_RETURN_IF_FAILED(patch(int64_t(entry.localOffset) + local::kCrc, fields, 4));
        uint8_t sizes[16];
        Put64(sizes, written.size);
        Put64(sizes + 8, written.packedSize);
        const int64_t block = int64_t(entry.localOffset) + local::kSize + int64_t(entry.pendingName.size()) + 4;
        ZIP_RETURN_IF_FAILED(patch(block, sizes, sizeof(sizes)));
    } else {
        Put32(fields + 4, static_cast<uint32_t>(written.packedSize));
        Put32(fields + 8, static_cast<uint32_t>(written.size));
        ZIP_RETURN_IF_FAILED(patch(int64_t(entry.localOffset) + local::kCrc, fields, sizeof(fields)));
    }
    return m_output->Seek(end) == end ? kOk : seekFailure();
}

} // namespace zip
