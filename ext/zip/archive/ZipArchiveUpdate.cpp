// Update transactions of ZipArchive. The old archive file is never written: an update goes into a
// temporary file beside it, which replaces it in one step when everything has been written and
// flushed. Whatever fails before that leaves the old file as it was, and the table is read again
// from it, so the archive is exactly as before the update.
#include "archive/ZipArchive.h"
#include "archive/CommitWriter.h"
#include "streams/EntryStream.h"

#include <stdio.h>

namespace zip {
namespace {

constexpr int kTemporaryNames = 100;
constexpr uint32_t kOutputBuffer = 8192;
constexpr Status kErrAlreadyExists = 183;
constexpr Status kErrAccessDenied = 5;
constexpr uint32_t kFileReadOnly = 0x1;

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

} // namespace

Status ZipArchive::CreateTemporaryFile() {
    const std::wstring folder = FolderOf(m_path);
    for (int i = 0; i < kTemporaryNames; ++i) {
        wchar_t name[16];
        swprintf(name, 16, L"VEXP%03d.zip", i);
        const std::wstring candidate = folder + name;
        ByteStream* file = nullptr;
        const Status status = m_parent->Open(candidate.c_str(), kOpenCreateNew | kOpenWrite | kOpenRead,
                                             nullptr, nullptr, &file);
        if (status == kOk) {
            m_tempPath = candidate;
            m_tempFile = file;
            m_output.reset(new (std::nothrow) BufferedStream(file, kOutputBuffer));
            if (!m_output || m_output->Init() != kOk) {
                DropTemporaryFile();
                return kErrNoMemory;
            }
            return kOk;
        }
        if (status != kErrFileExists && status != kErrAlreadyExists) return status;
    }
    return kErrBadName;
}

void ZipArchive::DropTemporaryFile() {
    m_output.reset();
    if (m_tempFile) m_parent->CloseStream(m_tempFile);
    m_tempFile = nullptr;
    if (!m_tempPath.empty()) m_parent->Delete(m_tempPath.c_str());
    m_tempPath.clear();
}

Status ZipArchive::BeginUpdateImpl() {
    if (!IsMounted()) return kErrInvalidParameter;
    if (m_updateDepth > 0) {
        if (m_updateFailed) return ZIP_E_UPDATE_FAILED;
        ++m_updateDepth;
        return kOk;
    }
    // A read-only archive is not to be replaced (the file system would let some replace it).
    EntryInfo info;
    if (m_parent->GetInfo(m_path.c_str(), nullptr, &info) == kOk && (info.mask & kInfoAttributes) &&
        (info.attributes & kFileReadOnly))
        return kErrAccessDenied;
    ZIP_RETURN_IF_FAILED(CreateTemporaryFile());
    m_updateFailed = false;
    m_updateDepth = 1;
    return kOk;
}

Status ZipArchive::Discard() {
    DropTemporaryFile();
    const Status status = LoadDirectory();
    if (status != kOk) {
        // The file changed under the archive; it can no longer be trusted.
        m_mountCount = 1;
        Release();
    }
    return status;
}

Status ZipArchive::CommitUpdateImpl(bool ok, ProgressCallback progress, void* data) {
    if (m_updateDepth == 0) return kErrInvalidParameter;
    if (!ok) m_updateFailed = true;
    if (--m_updateDepth > 0) return kOk;

    Status status = kOk;
    if (m_writing) {
        // An entry is still being written: its data is incomplete, so the update cannot stand.
        m_writeStream->Detach();
        m_writing = nullptr;
        m_writeStream = nullptr;
        m_updateFailed = true;
        status = ZIP_E_BUSY;
    }
    m_cachedStream.reset();
    if (m_updateFailed) {
        m_updateFailed = false;
        const Status discarded = Discard();
        if (status != kOk) return status;
        return ok ? ZIP_E_UPDATE_FAILED : discarded;
    }

    CommitSource source;
    source.file = m_source;
    source.offsetDelta = m_offsetDelta;
    CommitSettings settings;
    settings.codePage = m_codePage;
    settings.comment = &m_comment;
    settings.progress = progress;
    settings.progressData = data;
    status = WriteArchive(m_table, source, *m_output, settings);
    if (progress) progress(-1, data);
    if (status != kOk) {
        Discard();
        return status;
    }
    return ReplaceArchive();
}

Status ZipArchive::ReplaceArchive() {
    m_output.reset();
    const Status closed = m_parent->CloseStream(m_tempFile);
    m_tempFile = nullptr;
    if (closed != kOk) {
        Discard();
        return closed;
    }
    EntryInfo original;
    const bool haveAttributes = m_parent->GetInfo(m_path.c_str(), nullptr, &original) == kOk;
    CloseSource();
    Status status = m_parent->Rename(m_tempPath.c_str(), m_path.c_str(), kRenameReplace);
    if (status == kOk) {
        m_tempPath.clear();
        if (haveAttributes) {
            original.mask = kInfoAttributes;
            m_parent->SetInfo(m_path.c_str(), &original);
        }
    }
    // After a failed replacement this is the old archive again, still whole.
    const Status reopened = OpenSource();
    if (reopened != kOk) {
        DropTemporaryFile();
        m_mountCount = 1;
        Release();
        return status != kOk ? status : reopened;
    }
    if (status != kOk) {
        Discard();
        return status;
    }
    const Status loaded = LoadDirectory();
    if (loaded != kOk) {
        m_mountCount = 1;
        Release();
        return loaded;
    }
    return kOk;
}

} // namespace zip
