// Update transactions of ZipArchive. An update goes into a temporary file beside the archive. An
// update that only added entries is then appended to the archive in place (InPlaceCommit.cpp);
// any other replaces the archive with the temporary file in one step when everything has been
// written and flushed. Whatever fails before that leaves the old file as it was, and the table is
// read again from it, so the archive is exactly as before the update.
#include "archive/ZipArchive.h"
#include "archive/CommitWriter.h"
#include "archive/LeftoverSweep.h"
#include "archive/ScopeExit.h"
#include "archive/TemporaryName.h"
#include "crypto/SecureRandom.h"
#include "streams/BufferSizing.h"
#include "streams/EntryStream.h"
#include "vshell/Types.h"

#include <new>

namespace zip {
namespace {

// A random part repeats by chance only: a few tries find a free name unless something else is
// wrong with the folder.
constexpr int kTemporaryNameTries = 16;
constexpr uint32_t kPrefixBuffer = 16384;
constexpr Status kErrAlreadyExists = 183;
constexpr Status kErrAccessDenied = 5;
constexpr uint32_t kFileReadOnly = 0x1;

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

uint32_t RandomPart(int attempt) {
    uint32_t random = 0;
    // Without the system's generator the names still differ from try to try.
    if (!SecureRandom(&random, sizeof(random))) random = GetTickCount() + attempt;
    return random;
}

} // namespace

Status ZipArchive::CreateTemporaryFile() {
    const std::wstring folder = FolderOf(m_path);
    // Device paths hold at most 259 characters, and the temporary name is longer than most
    // archive names: a folder that leaves no room for it fails here, before anything is made.
    if (folder.size() + kTemporaryNameLength > static_cast<size_t>(kMaxPath)) return kErrNameTooLong;
    TemporaryName name;
    // Without its start time no other process could tell this update's file from a leftover.
    if (!ThisProcess(&name.owner)) return kErrNotSupported;
    for (int i = 0; i < kTemporaryNameTries; ++i) {
        name.random = RandomPart(i);
        std::wstring candidate = folder + FormatTemporaryName(name);
        ByteStream* file = nullptr;
        const Status status = m_parent->Open(candidate.c_str(), kOpenCreateNew | kOpenWrite | kOpenRead,
                                             nullptr, nullptr, &file);
        if (status == kOk) {
            // Nothing may fail between making the file and knowing its name: it would stay behind.
            m_tempFile = DriverStream(file, ReturnToDriver{m_parent});
            m_tempPath.swap(candidate);
            // The new archive is written in large pieces (as large as the memory allows a copy).
            m_output.reset(new (std::nothrow) BufferedStream(file, CopyBufferSize(FreePhysicalMemory())));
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

Status ZipArchive::CopyPrefix() {
    if (m_prefixLength == 0) return kOk;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kPrefixBuffer]);
    if (!buffer) return kErrNoMemory;
    for (int64_t at = 0; at < m_prefixLength;) {
        const int64_t left = m_prefixLength - at;
        const uint32_t take = left < kPrefixBuffer ? static_cast<uint32_t>(left) : kPrefixBuffer;
        ZIP_RETURN_IF_FAILED(ReadAt(*m_source, at, buffer.get(), take, ZIP_E_SHORT_COPY));
        ZIP_RETURN_IF_FAILED(WriteAll(*m_output, buffer.get(), take));
        at += take;
    }
    return kOk;
}

void ZipArchive::DropTemporaryFile() {
    m_output.reset();
    m_tempFile.reset();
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
    RemoveLeftoverTemporaryFiles(*m_parent, FolderOf(m_path));
    ScopeExit dropOnFailure([&] { DropTemporaryFile(); });
    ZIP_RETURN_IF_FAILED(CreateTemporaryFile());
    // Whatever is in front of the first entry goes first, so that new offsets count it.
    ZIP_RETURN_IF_FAILED(CopyPrefix());
    // What the update begins with, to tell at its commit whether it only added entries.
    m_updateBaseCount = m_table.Size();
    m_updateBaseIds = 0;
    for (size_t i = 0; i < m_table.Size(); ++i)
        m_updateBaseIds += m_table.At(i).id;
    dropOnFailure.Dismiss();
    m_updateFailed = false;
    m_updateDepth = 1;
    return kOk;
}

Status ZipArchive::Discard() {
    DropTemporaryFile();
    const Status status = LoadDirectory(true);
    // The file changed under the archive; it can no longer be trusted.
    if (status != kOk) Unmount();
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
        m_held.reset();
        m_replacing = false;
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

    bool appended = false;
    status = Guarded([&] { return AppendInPlace(progress, data, &appended); });
    if (appended) return status;

    CommitSource source;
    source.file = m_source.get();
    source.offsetDelta = m_offsetDelta;
    CommitSettings settings;
    settings.codePage = m_codePage;
    settings.comment = &m_comment;
    settings.progress = progress;
    settings.progressData = data;
    // From here the update is over whatever happens: a failure must still discard it.
    status = Guarded([&] { return WriteArchive(m_table, source, *m_output, settings); });
    if (progress) progress(-1, data);
    if (status != kOk) {
        Discard();
        return status;
    }
    return ReplaceArchive();
}

Status ZipArchive::ReplaceArchive() {
    m_output.reset();
    const Status closed = m_parent->CloseStream(m_tempFile.release());
    if (closed != kOk) {
        Discard();
        return closed;
    }
    // A new archive has no file yet; if one appeared meanwhile it is not ours to replace.
    const bool existed = m_source != nullptr;
    EntryInfo original;
    const bool haveAttributes = existed && m_parent->GetInfo(m_path.c_str(), nullptr, &original) == kOk;
    CloseSource();
    const Status replaced = RenameWithRetry(*m_parent, m_tempPath.c_str(), m_path.c_str(),
                                            existed ? kRenameReplace : 0, m_replaceRetry);
    if (replaced != kOk) {
        // The old archive is still whole (or there is none yet): back to it.
        if (existed && OpenSource() != kOk) {
            DropTemporaryFile();
            Unmount();
            return replaced;
        }
        Discard();
        return replaced;
    }
    m_tempPath.clear();
    if (haveAttributes) {
        original.mask = kInfoAttributes;
        m_parent->SetInfo(m_path.c_str(), &original);
    }
    // The new archive is in place and the caller's changes are safe, whatever happens from here:
    // an archive that cannot be read again is only unmounted.
    if (OpenSource() != kOk || LoadDirectory() != kOk) Unmount();
    return kOk;
}

} // namespace zip
