// Opening, closing, deleting and renaming entries of ZipArchive.
#include "archive/ZipArchive.h"
#include "archive/NameCodec.h"
#include "archive/ScopeExit.h"
#include "archive/ZipRecords.h"
#include "streams/EntryStream.h"

#include <string.h>

namespace zip {
namespace {

bool AsksForFolder(std::wstring_view path, const EntryInfo* info) {
    return (!path.empty() && path.back() == L'\\') ||
           (info && (info->mask & kInfoAttributes) && (info->attributes & kEntryAttrFolder));
}

bool AsksForFile(std::wstring_view path, const EntryInfo* info) {
    return !AsksForFolder(path, info) && info && (info->mask & kInfoAttributes);
}

} // namespace

Status ZipArchive::OpenImpl(const wchar_t* path, uint32_t access, EntryInfo* info, const wchar_t* password,
                            ByteStream** stream) {
    if (stream) *stream = nullptr;
    if (!path) return kErrInvalidParameter;
    if (!IsMounted()) return kErrInvalidParameter;
    if (access & kOpenCreateNew) return CreateEntry(path, access, info, password, stream);
    return OpenExisting(path, access, info, password, stream);
}

Status ZipArchive::TakeStream(bool write, bool deflated, std::unique_ptr<EntryStream>* stream) {
    const auto direction = write ? EntryStream::Direction::Write : EntryStream::Direction::Read;
    if (deflated && m_cachedStream && m_cachedStream->GetDirection() == direction) {
        ZIP_RETURN_IF_FAILED(m_cachedStream->Reset(m_level));
        *stream = std::move(m_cachedStream);
        return kOk;
    }
    // A cached inflater would keep the place of the deflater for the rest of the update, and
    // adding entries is what an update mostly does.
    if (write && deflated) m_cachedStream.reset();
    return EntryStream::Create(direction, deflated, m_level, stream);
}

void ZipArchive::ReturnStream(std::unique_ptr<EntryStream> stream, bool ok) {
    // One deflate state is kept across the entries of an update, and one inflate state across
    // reads: zlib's allocations and a fresh buffer are the expensive part of many small entries.
    const bool keep = m_updateDepth > 0 || stream->GetDirection() == EntryStream::Direction::Read;
    if (ok && keep && !m_cachedStream && stream->Deflated() && stream->Reset(m_level) == kOk)
        m_cachedStream = std::move(stream);
}

Status ZipArchive::OpenExisting(std::wstring_view path, uint32_t access, EntryInfo* info,
                                const wchar_t* password, ByteStream** stream) {
    size_t index = 0;
    ZIP_RETURN_IF_FAILED(m_table.Find(path, Lookup::FileOrFolder, &index));
    const ZipEntry& entry = m_table.At(index);
    if ((AsksForFolder(path, info) && !entry.IsFolder()) || (AsksForFile(path, info) && entry.IsFolder()))
        return ZIP_E_KIND_MISMATCH;
    if (access & kOpenWrite) return ZIP_E_NOT_SUPPORTED;
    FillInfo(entry, info);
    if (!stream) return kOk;
    // Its bytes are in the temporary file, which is not readable until the update is committed.
    if (entry.state & kStateWritten) return ZIP_E_BUSY;

    EntryReadPlan plan;
    plan.folder = entry.IsFolder();
    if (!plan.folder) {
        if (entry.method != kMethodStored && entry.method != kMethodDeflated) return ZIP_E_BAD_METHOD;
        plan.deflated = entry.method == kMethodDeflated;
        plan.packedSize = entry.packedSize;
        plan.size = entry.size;
        plan.crc = entry.crc;
        plan.cipher = (entry.state & kStateAes)
                          ? Cipher::Aes
                          : ((entry.state & kStateEncrypted) ? Cipher::Traditional : Cipher::None);
        plan.checkByte = entry.checkByte;
        plan.aesStrength = entry.aesStrength;
        plan.checkCrc = !(plan.cipher == Cipher::Aes && entry.aesVendor == aesextra::kVendorAe2);
        if (plan.cipher != Cipher::None && (!password || !*password)) return ZIP_E_BAD_PASSWORD;
        // The local header must be where the directory says; the offset delta of a prefixed
        // archive applies.
        uint8_t header[local::kSize];
        const int64_t at = int64_t(entry.localOffset) + m_offsetDelta;
        ZIP_RETURN_IF_FAILED(ReadAt(*m_source, at, header, sizeof(header), ZIP_E_TRUNCATED));
        if (Get32(header) != local::kSignature) return ZIP_E_STRUCTURE;
        plan.dataOffset =
            at + local::kSize + Get16(header + local::kNameLength) + Get16(header + local::kExtraLength);
    }

    std::unique_ptr<EntryStream> opened;
    ZIP_RETURN_IF_FAILED(TakeStream(false, plan.deflated, &opened));
    ZIP_RETURN_IF_FAILED(BeginReadWithPassword(*opened, plan, password));
    FillInfo(entry, &opened->Info());
    m_openStreams.push_back(std::move(opened));
    *stream = m_openStreams.back().get();
    return kOk;
}

Status ZipArchive::BeginReadWithPassword(EntryStream& opened, const EntryReadPlan& plan,
                                         const wchar_t* password) {
    SecretBytes secret;
    if (plan.cipher == Cipher::Aes) {
        // The common AES tools derive the key from the UTF-8 bytes of the password.
        if (!secret.AssignUtf8(password)) return ZIP_E_BAD_PASSWORD;
        return opened.BeginRead(m_source.get(), plan, secret);
    }
    if (plan.cipher == Cipher::None) return opened.BeginRead(m_source.get(), plan, secret);
    // The traditional cipher takes whatever bytes the writer had: the archive's code page, or
    // UTF-8. The check byte rules out a wrong form 255 times in 256, so both are tried.
    SecretBytes utf8;
    const bool haveLocal = secret.AssignInCodePage(password, SystemCodePage(m_codePage));
    const bool haveUtf8 = utf8.AssignUtf8(password);
    if (!haveLocal && !haveUtf8) return ZIP_E_BAD_PASSWORD;
    if (!haveLocal || !haveUtf8 || secret.SameAs(utf8))
        return opened.BeginRead(m_source.get(), plan, haveLocal ? secret : utf8);
    const Status local = opened.BeginRead(m_source.get(), plan, secret);
    if (local == ZIP_E_BAD_PASSWORD) return opened.BeginRead(m_source.get(), plan, utf8);
    if (local != kOk) return local;
    // When the UTF-8 form passes the check byte as well, the entry is read through once with it:
    // its CRC decides. Taking the first form that passes would misread one entry in 256.
    std::unique_ptr<EntryStream> probe;
    ZIP_RETURN_IF_FAILED(EntryStream::Create(EntryStream::Direction::Read, plan.deflated, m_level, &probe));
    if (probe->BeginRead(m_source.get(), plan, utf8) != kOk) return kOk;
    uint8_t buffer[16384];
    int32_t got;
    while ((got = probe->Read(buffer, sizeof(buffer))) > 0) {
    }
    if (got < 0 || probe->EndRead() != kOk) return kOk;
    return opened.BeginRead(m_source.get(), plan, utf8);
}

Status ZipArchive::CloseStreamImpl(ByteStream* stream) {
    size_t slot = m_openStreams.size();
    for (size_t i = 0; i < m_openStreams.size(); ++i)
        if (m_openStreams[i].get() == stream) slot = i;
    if (slot == m_openStreams.size()) return kErrInvalidParameter;
    std::unique_ptr<EntryStream> closing = std::move(m_openStreams[slot]);
    m_openStreams.erase(m_openStreams.begin() + static_cast<ptrdiff_t>(slot));

    if (closing->GetDirection() == EntryStream::Direction::Read) {
        const Status status = closing->EndRead();
        ReturnStream(std::move(closing), status == kOk);
        return status;
    }
    // A writer whose update was closed under it has nothing left to finish.
    if (closing.get() != m_writeStream) return kErrReadFault;
    const Status status = FinishWrittenEntry(*closing);
    if (status == kOk && m_held) {
        // Finished: it takes its place in the table (room was made when it was created), in place
        // of the entry it replaces, under that entry's id.
        size_t old = 0;
        if (m_replacing && m_table.Find(m_held->name, Lookup::FileOrFolder, &old) == kOk &&
            !m_table.At(old).IsFolder()) {
            m_held->id = m_table.At(old).id;
            m_table.Remove(old);
        }
        m_table.Insert(std::move(m_held));
    }
    m_held.reset();
    m_writing = nullptr;
    m_replacing = false;
    m_writeStream = nullptr;
    ReturnStream(std::move(closing), status == kOk);
    const Status committed = CommitUpdate(status == kOk, nullptr, nullptr);
    return status != kOk ? status : committed;
}

Status ZipArchive::AbortStreamImpl(ByteStream* stream) {
    if (stream == nullptr || stream != m_writeStream) return CloseStreamImpl(stream);
    for (size_t i = 0; i < m_openStreams.size(); ++i)
        if (m_openStreams[i].get() == stream) {
            m_openStreams.erase(m_openStreams.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
    ZipEntry* dropped = m_writing;
    m_writing = nullptr;
    m_replacing = false;
    m_writeStream = nullptr;
    if (m_held)
        m_held.reset();
    else
        m_table.RemoveWhere([dropped](const ZipEntry& entry) { return &entry == dropped; });
    // The entry's own update ends; the caller's outer one, if any, goes on without it.
    return CommitUpdate(true, nullptr, nullptr);
}

Status ZipArchive::DeleteImpl(const wchar_t* path) {
    if (!path) return kErrInvalidParameter;
    if (!IsMounted()) return kErrInvalidParameter;
    if (m_writing) return ZIP_E_BUSY;
    size_t index = 0;
    ZIP_RETURN_IF_FAILED(FindEntry(path, &index));
    if (m_table.At(index).IsFolder() && m_table.SubtreeEnd(index) > index + 1) return kErrFolderNotEmpty;
    // Before the update: an update left open by an allocation that fails would block the archive.
    m_table.RememberName(m_table.At(index));
    ZIP_RETURN_IF_FAILED(BeginUpdate());
    m_table.Remove(index);
    return CommitUpdate(true, nullptr, nullptr);
}

Status ZipArchive::RenameImpl(const wchar_t* path, const wchar_t* newName, uint32_t) {
    if (!path || !newName) return kErrInvalidParameter;
    if (!IsMounted()) return kErrInvalidParameter;
    if (m_writing) return ZIP_E_BUSY;
    const std::wstring_view last(newName);
    if (last.find_first_of(L"\\/") != std::wstring_view::npos) return kErrBadName;
    ZIP_RETURN_IF_FAILED(CheckNewName(last));
    size_t index = 0;
    ZIP_RETURN_IF_FAILED(FindEntry(path, &index));
    const std::wstring oldName = m_table.At(index).name;
    const bool folder = m_table.At(index).IsFolder();
    const size_t end = folder ? m_table.SubtreeEnd(index) : index + 1;
    std::wstring_view base(oldName);
    if (folder) base.remove_suffix(1);
    const size_t slash = base.rfind(L'\\');
    std::wstring newFull(slash == std::wstring_view::npos ? std::wstring_view() : base.substr(0, slash + 1));
    newFull += last;
    if (folder) newFull += L'\\';
    if (newFull == oldName) return kOk;
    size_t other = 0;
    if (CompareNames(newFull, oldName) != 0 && m_table.Find(newFull, Lookup::FileOrFolder, &other) == kOk)
        return kErrFileExists;
    for (size_t i = index; i < end; ++i) {
        const ZipEntry& entry = m_table.At(i);
        // An entry of this update has its name in the temporary file's local header already.
        if (entry.state & kStateWritten) return ZIP_E_BUSY;
        if (newFull.size() + entry.name.size() - oldName.size() > kMaxNameLength) return kErrNameTooLong;
    }
    ZIP_RETURN_IF_FAILED(BeginUpdate());
    // A failure half-way leaves some names changed and the table out of order: the update is
    // discarded, which reads the table again.
    ScopeExit discardOnFailure([&] { CommitUpdate(false, nullptr, nullptr); });
    for (size_t i = index; i < end; ++i) {
        ZipEntry& entry = m_table.At(i);
        m_table.RememberName(entry);
        entry.name = newFull + entry.name.substr(oldName.size());
        entry.state |= kStateRenamed;
    }
    m_table.Sort();
    discardOnFailure.Dismiss();
    return CommitUpdate(true, nullptr, nullptr);
}

} // namespace zip
