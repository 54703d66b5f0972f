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
constexpr size_t kNoFolder = static_cast<size_t>(-1);
constexpr uint16_t kVersionAes = 51; // what WinZip AES entries need to be extracted

bool AsksForFolder(std::wstring_view path, const EntryInfo* info) {
    return (!path.empty() && path.back() == L'\\') ||
           (info && (info->mask & kInfoAttributes) && (info->attributes & kEntryAttrFolder));
}

} // namespace

Status ZipArchive::CheckRecordLimit(size_t folderIndex) const {
    // Records never outnumber table entries, so only a full table needs counting.
    if (m_table.Size() < kMaxEntries) return kOk;
    size_t records = m_table.RecordCount() + 1;
    // A folder that held nothing had a record of its own; with the new entry in it, it is implied.
    if (folderIndex != kNoFolder && !m_table.HasChildren(folderIndex)) --records;
    return records > kMaxEntries ? kErrFileTooLarge : kOk;
}

Status ZipArchive::CreateEntry(std::wstring_view path, uint32_t, EntryInfo* info, const wchar_t* password,
                               ByteStream** stream) {
    const bool folder = AsksForFolder(path, info);
    std::wstring name(path);
    if (!name.empty() && name.back() == L'\\') name.pop_back();
    ZIP_RETURN_IF_FAILED(CheckNewName(name));

    size_t index = 0;
    if (m_table.Find(name, Lookup::FileOrFolder, &index) == kOk) {
        const ZipEntry& existing = m_table.At(index);
        if (existing.IsFolder() != folder) return ZIP_E_KIND_MISMATCH;
        FillInfo(existing, info);
        return kErrFileExists;
    }
    const size_t slash = name.rfind(L'\\');
    size_t folderIndex = kNoFolder;
    if (slash != std::wstring::npos &&
        m_table.Find(std::wstring_view(name).substr(0, slash), Lookup::FolderOnly, &folderIndex) != kOk)
        return kErrPathNotFound;
    if (m_writing) return ZIP_E_BUSY;
    ZIP_RETURN_IF_FAILED(CheckRecordLimit(folderIndex));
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
    // Room for the stream is made now: once the entry is being written, nothing may fail.
    m_openStreams.reserve(m_openStreams.size() + 1);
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
    m_table.Insert(std::move(entry));
    if (folder) {
        discardOnFailure.Dismiss();
        return CommitUpdate(true, nullptr, nullptr);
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
    m_writing = created;
    m_writeStream = m_openStreams.back().get();
    if (!stream) return CloseStream(m_writeStream);
    *stream = m_writeStream;
    return kOk;
}

Status ZipArchive::WriteLocalHeader(ZipEntry& entry, const std::string& name) {
    const int64_t position = m_output->Tell();
    if (position + local::kSize + name.size() + aesextra::kSize > 0xFFFFFFFF) return kErrFileTooLarge;
    entry.localOffset = static_cast<uint64_t>(position);
    uint8_t* pending = entry.pending.get();
    Put32(pending + central::kLocalOffset, static_cast<uint32_t>(entry.localOffset));
    uint8_t header[local::kSize + aesextra::kSize];
    Put32(header, local::kSignature);
    // The local header carries the same fields as the central one, from "version needed" on.
    memcpy(header + local::kVersionNeeded, pending + central::kVersionNeeded, 26);
    ZIP_RETURN_IF_FAILED(WriteAll(*m_output, header, local::kSize));
    ZIP_RETURN_IF_FAILED(WriteAll(*m_output, name.data(), static_cast<uint32_t>(name.size())));
    if (entry.state & kStateAes) {
        aesextra::Write(header, entry.aesStrength, entry.method);
        ZIP_RETURN_IF_FAILED(WriteAll(*m_output, header, aesextra::kSize));
    }
    return kOk;
}

Status ZipArchive::FinishWrittenEntry(EntryStream& stream) {
    WrittenData written;
    ZIP_RETURN_IF_FAILED(stream.EndWrite(&written));
    ZipEntry& entry = *m_writing;
    entry.crc = written.crc;
    entry.size = written.size;
    entry.packedSize = written.packedSize;
    uint8_t* pending = entry.pending.get();
    if (written.size > 0xFFFFFFFF || written.packedSize > 0xFFFFFFFF) return kErrFileTooLarge;
    Put32(pending + central::kCrc, written.crc);
    Put32(pending + central::kPackedSize, static_cast<uint32_t>(written.packedSize));
    Put32(pending + central::kSize32, static_cast<uint32_t>(written.size));
    if (entry.state & kStateAes) {
        ZIP_RETURN_IF_FAILED(WriteAll(*m_output, written.authCode, sizeof(written.authCode)));
    } else if (entry.state & kStateEncrypted) {
        uint8_t descriptor[descriptor::kSize];
        Put32(descriptor, descriptor::kSignature);
        Put32(descriptor + 4, written.crc);
        Put32(descriptor + 8, static_cast<uint32_t>(written.packedSize));
        Put32(descriptor + 12, static_cast<uint32_t>(written.size));
        ZIP_RETURN_IF_FAILED(WriteAll(*m_output, descriptor, sizeof(descriptor)));
    }
    const int64_t end = m_output->Tell();
    if (end > 0xFFFFFFFF) return kErrFileTooLarge;
    uint8_t fields[12];
    Put32(fields, written.crc);
    Put32(fields + 4, static_cast<uint32_t>(written.packedSize));
    Put32(fields + 8, static_cast<uint32_t>(written.size));
    const int64_t patch = int64_t(entry.localOffset) + local::kCrc;
    // A seek flushes the buffer: its failure is that of the write.
    const auto seekFailure = [&] {
        return m_output->LastError() != kOk ? m_output->LastError() : kErrReadFault;
    };
    if (m_output->Seek(patch) != patch) return seekFailure();
    ZIP_RETURN_IF_FAILED(WriteAll(*m_output, fields, sizeof(fields)));
    return m_output->Seek(end) == end ? kOk : seekFailure();
}

} // namespace zip
