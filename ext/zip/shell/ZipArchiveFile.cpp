// The ZIP archive object: opening and closing the file, and the slots over ZipArchive.
#include "ZipArchiveFile.h"
#include "ArchiveRegistry.h"
#include "vshell/Progress.h"

namespace zipshell {
namespace {

constexpr zip::Status kNotSupported = 50;
constexpr zip::Status kInvalidParameter = 87;
constexpr uint32_t kReadOnlyCapabilities = 0;
constexpr uint32_t kZipCapabilities = kCanCreate | kCanDeleteEntries | kCanMoveEntries | 0x8;

// Sends a commit's percentage to the progress window; a cancel stops the commit.
int CommitProgress(int percent, void* data) {
    auto* progress = static_cast<StdProgressInterface*>(data);
    if (percent >= 0) progress->Send(PRM_SETPOS, static_cast<WPARAM>(percent), 0);
    return progress->Pump() ? -1 : 1;
}

std::wstring FolderPart(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

} // namespace

ZipArchiveFile::ZipArchiveFile(std::wstring path, uint32_t codePage, int level, bool readOnly)
    : m_path(std::move(path)), m_codePage(codePage), m_level(level), m_readOnly(readOnly) {}

void ZipArchiveFile::Destroy() {
    Close();
    delete this;
}

bool ZipArchiveFile::ChangedOnDisk() {
    zip::EntryInfo now;
    if (m_files.GetInfo(m_path.c_str(), nullptr, &now) != zip::kOk) return m_seen.mask != 0;
    return now.size != m_seen.size || now.dosTime != m_seen.dosTime;
}

zip::Status ZipArchiveFile::Reopen() {
    Close();
    return Open(m_path, m_codePage);
}

zip::Status ZipArchiveFile::Acquire() {
    // Another program may have rewritten the file since it was read: read it again then, unless
    // an update of ours is open (its own commit will find out).
    const bool stale = m_open && !m_archive->InUpdate() && ChangedOnDisk();
    if (!m_open || stale) {
        const zip::Status opened = Reopen();
        if (opened != zip::kOk) return opened;
    }
    ++m_uses;
    return zip::kOk;
}

void ZipArchiveFile::Release() {
    if (m_uses > 0 && --m_uses == 0) {
        // A password given without "Remember password" serves until the archive's last use ends.
        if (!rememberPassword) ForgetPassword();
        m_lastUse = TheRegistry().Now();
        TheRegistry().StartIdleTimer();
    }
}

uint32_t ZipArchiveFile::Capabilities() {
    return m_readOnly ? kReadOnlyCapabilities : kZipCapabilities;
}

void ZipArchiveFile::SetCompressionLevel(int level) {
    m_level = level;
    if (m_archive) m_archive->SetCompressionLevel(level);
}

zip::Status ZipArchiveFile::Open(const std::wstring& path, uint32_t codePage) {
    if (m_open) return zip::kOk;
    m_path = path;
    m_codePage = codePage;
    auto archive = std::make_unique<zip::ZipArchive>(m_path.c_str(), &m_files);
    archive->SetCodePage(codePage);
    archive->SetCompressionLevel(m_level);
    const zip::Status mounted = archive->Mount();
    if (mounted != zip::kOk) return mounted;
    m_archive = std::move(archive);
    m_open = true;
    m_lastUse = TheRegistry().Now();
    m_seen = zip::EntryInfo{};
    m_files.GetInfo(m_path.c_str(), nullptr, &m_seen);
    return zip::kOk;
}

zip::Status ZipArchiveFile::BeginUpdate() {
    if (!m_open) return kInvalidParameter;
    if (m_readOnly) return kNotSupported;
    return m_archive->BeginUpdate();
}

zip::Status ZipArchiveFile::Commit(bool ok, StdProgressInterface* progress) {
    if (!m_open) return kInvalidParameter;
    const zip::Status status = m_archive->CommitUpdate(ok, progress ? CommitProgress : nullptr, progress);
    // A commit that could not read the new file (or the old one) leaves the library unmounted: no
    // later read may come from a file that is gone, so the archive is opened again.
    if (!m_archive->IsMounted()) {
        m_open = false;
        m_archive.reset();
        Open(m_path, m_codePage);
    } else if (!m_archive->InUpdate()) {
        m_files.GetInfo(m_path.c_str(), nullptr, &m_seen);
    }
    return status;
}

zip::Status ZipArchiveFile::FindFirst(const wchar_t* folder, uint32_t flags, zip::FindHandle** find) {
    if (!m_open) return kInvalidParameter;
    return m_archive->FindFirst(folder, flags, find);
}

zip::Status ZipArchiveFile::FindNext(zip::FindHandle* find, wchar_t* name, uint32_t capacity,
                                     zip::EntryInfo* info) {
    if (!m_open) return zip::ZIP_E_NO_MORE;
    return m_archive->FindNext(find, name, capacity, info);
}

zip::Status ZipArchiveFile::FindClose(zip::FindHandle* find) {
    if (!m_open) return kInvalidParameter;
    return m_archive->FindClose(find);
}

zip::Status ZipArchiveFile::OpenEntry(const wchar_t* path, uint32_t access, zip::EntryInfo* info,
                                      zip::ByteStream** stream) {
    if (!m_open) return kInvalidParameter;
    if (access & zip::kOpenCreateNew) {
        if (m_readOnly) return kNotSupported;
        // New entries are enciphered exactly as chosen for them, whatever was used for reading.
        const bool encrypt = encryption != kEncryptNone && !password.empty();
        if (encrypt && encryption == kEncryptAes) {
            if (aesStrength < 1 || aesStrength > 3) return kInvalidParameter;
            m_archive->SetAesStrength(aesStrength);
        }
        m_archive->SetAesFlag(encrypt && encryption == kEncryptAes);
        return m_archive->Open(path, access, info, encrypt ? password.c_str() : nullptr, stream);
    }
    return m_archive->Open(path, access, info, password.c_str(), stream);
}

zip::Status ZipArchiveFile::CloseEntry(zip::ByteStream* stream, bool abort) {
    if (!m_open) return kInvalidParameter;
    return abort ? m_archive->AbortStream(stream) : m_archive->CloseStream(stream);
}

zip::Status ZipArchiveFile::Delete(const wchar_t* path) {
    if (!m_open) return kInvalidParameter;
    if (m_readOnly) return kNotSupported;
    return m_archive->Delete(path);
}

zip::Status ZipArchiveFile::Rename(const wchar_t* oldPath, const wchar_t* newPath) {
    if (!m_open) return kInvalidParameter;
    if (m_readOnly) return kNotSupported;
    const std::wstring from = oldPath, to = newPath;
    if (_wcsicmp(FolderPart(from).c_str(), FolderPart(to).c_str()) != 0) return kNotSupported;
    const size_t slash = to.find_last_of(L'\\');
    return m_archive->Rename(oldPath, to.c_str() + (slash == std::wstring::npos ? 0 : slash + 1), 0);
}

zip::Status ZipArchiveFile::Close() {
    if (!m_open) return zip::kOk;
    const zip::Status status = m_archive->Close();
    m_archive.reset();
    m_open = false;
    return status;
}

} // namespace zipshell
