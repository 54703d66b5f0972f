// File-system streams.
#include "FileStream.h"
#include "WriteTemporary.h"
#include "device/Device.h"

#include <new>

namespace shell {
namespace {

constexpr int kTemporaryTries = 16;

// Creates each missing folder of the folder part of `path`, from the left.
void MakeFolders(const std::wstring& path) {
    const size_t last = path.find_last_of(L'\\');
    if (last == std::wstring::npos || last == 0) return;
    for (size_t at = path.find(L'\\', 1); at != std::wstring::npos && at <= last;
         at = path.find(L'\\', at + 1)) {
        const std::wstring folder = path.substr(0, at);
        if (!platform::DevPathExists(folder.c_str())) platform::DevCreateFolder(folder.c_str());
    }
}

bool FolderPartMissing(const std::wstring& path) {
    const size_t last = path.find_last_of(L'\\');
    if (last == std::wstring::npos || last == 0) return false;
    return !platform::DevPathExists(path.substr(0, last).c_str());
}

uint32_t LastErrorOr(uint32_t fallback) {
    const DWORD code = ::GetLastError();
    return code ? code : fallback;
}

// A temporary name beside `path` that fits, or "" when none does. In the deepest folders the short
// form goes without its owner (a leftover of it is never swept, but the write keeps its target).
std::wstring TemporaryBeside(const std::wstring& path) {
    const std::wstring folder = path.substr(0, path.find_last_of(L'\\') + 1);
    std::wstring named = folder + NewWriteTemporaryName();
    if (named.size() <= static_cast<size_t>(kMaxPath)) return named;
    named = folder + NewShortWriteTemporaryName();
    return named.size() <= static_cast<size_t>(kMaxPath) ? named : std::wstring();
}

platform::UniqueFile CreateNew(const std::wstring& path, DWORD attributes) {
    return platform::UniqueFile(
        platform::DevCreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, attributes));
}

} // namespace

FileStream* FileStream::OpenRead(const wchar_t* path, uint32_t* error) {
    *error = 0;
    platform::UniqueFile handle(
        platform::DevCreateFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
    const DWORD code = ::GetLastError();
    if (!handle && (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION))
        handle.Reset(platform::DevCreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             OPEN_EXISTING, 0));
    if (!handle) {
        *error = LastErrorOr(kErrReadFault);
        return nullptr;
    }
    // Should the allocation fail, the handle is not moved and closes here.
    auto* stream = new (std::nothrow) FileStream(std::move(handle), path);
    if (!stream) *error = kErrOutOfMemory;
    return stream;
}

FileStream* FileStream::CreateWrite(const wchar_t* path, bool replace, uint32_t* error) {
    *error = 0;
    const std::wstring target(path);
    const bool targetExists = platform::DevPathExists(path);
    std::wstring written;
    platform::UniqueFile handle;
    for (int attempt = 0; attempt < 2 && !handle; ++attempt) {
        if (attempt == 1) {
            if (!FolderPartMissing(target)) break;
            MakeFolders(target);
        }
        for (int i = 0; i < kTemporaryTries && !handle; ++i) {
            written = TemporaryBeside(target);
            if (written.empty()) {
                // No temporary name fits: a new file is written in place (an abort deletes it); an
                // existing one cannot be kept while its replacement is written.
                if (targetExists) {
                    *error = kErrNameTooLong;
                    return nullptr;
                }
                written = target;
                handle = CreateNew(written, FILE_ATTRIBUTE_ARCHIVE);
                break;
            }
            handle = CreateNew(written, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
            if (!handle && ::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
                break;
        }
    }
    if (!handle) {
        *error = LastErrorOr(kErrWriteFault);
        return nullptr;
    }
    auto* stream = new (std::nothrow) FileStream(std::move(handle), target);
    if (!stream) {
        handle.Reset(); // closed before the file it holds open can be deleted
        platform::DevDeleteFile(written.c_str());
        *error = kErrOutOfMemory;
        return nullptr;
    }
    stream->m_written = written;
    stream->m_replace = replace;
    stream->m_pending = true;
    return stream;
}

FileStream::~FileStream() {
    if (m_pending) Abort();
}

uint32_t FileStream::Commit() {
    if (!m_pending) return 0;
    if (m_writeError) {
        const uint32_t error = m_writeError;
        Abort();
        return error;
    }
    // A file that replaces another is on the disk before it takes the other's name: a crash
    // after the rename must not leave an empty or partial file where the old one was.
    if (m_replace && m_written != m_path && !FlushFileBuffers(m_handle.Get())) {
        const uint32_t error = LastErrorOr(kErrWriteFault);
        Abort();
        return error;
    }
    m_handle.Reset();
    m_pending = false;
    if (m_written == m_path) return 0;
    // A read-only target (the overwrite was confirmed) cannot be replaced as it is.
    const DWORD old = m_replace ? platform::DevGetAttributes(m_path.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool readOnly = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY);
    if (readOnly) platform::DevSetAttributes(m_path.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
    if (platform::DevMoveFileEx(m_written.c_str(), m_path.c_str(),
                                m_replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        platform::DevSetAttributes(m_path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
        return 0;
    }
    uint32_t error = LastErrorOr(kErrWriteFault);
    if (readOnly) platform::DevSetAttributes(m_path.c_str(), old);
    if (error == ERROR_ALREADY_EXISTS) error = kErrExists;
    platform::DevDeleteFile(m_written.c_str());
    return error;
}

void FileStream::Abort() {
    m_handle.Reset();
    if (!m_pending) return;
    m_pending = false;
    platform::DevDeleteFile(m_written.c_str());
}

ULONG FileStream::AddRef() {
    return InterlockedIncrement(&m_references);
}

ULONG FileStream::Release() {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return left;
}

uint32_t FileStream::Read(void* buffer, uint32_t bytes) {
    DWORD read = 0;
    m_lastError = ReadFile(m_handle.Get(), buffer, bytes, &read, nullptr) ? 0 : ::GetLastError();
    return read;
}

uint32_t FileStream::Write(const void* buffer, uint32_t bytes) {
    DWORD written = 0;
    m_lastError =
        WriteFile(m_handle.Get(), buffer, bytes, &written, nullptr) ? 0 : LastErrorOr(kErrWriteFault);
    if (!m_lastError && written < bytes) m_lastError = kErrDiskFull;
    if (m_lastError && !m_writeError) m_writeError = m_lastError;
    return written;
}

int64_t FileStream::Seek(int64_t position) {
    LARGE_INTEGER to, now;
    to.QuadPart = position;
    if (position < 0 || !SetFilePointerEx(m_handle.Get(), to, &now, FILE_BEGIN)) {
        m_lastError = position < 0 ? kErrInvalidParameter : ::GetLastError();
        return -1;
    }
    m_lastError = 0;
    return now.QuadPart;
}

int64_t FileStream::Tell() {
    LARGE_INTEGER zero{}, now{};
    return SetFilePointerEx(m_handle.Get(), zero, &now, FILE_CURRENT) ? now.QuadPart : -1;
}

} // namespace shell
