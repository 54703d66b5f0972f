// File-system streams.
#include "FileStream.h"
#include "device/Device.h"

#include <new>

namespace shell {
namespace {

// Creates each missing folder of the folder part of `path`, from the left.
void MakeFolders(const std::wstring& path) {
    const size_t last = path.find_last_of(L'\\');
    if (last == std::wstring::npos || last == 0) return;
    for (size_t at = path.find(L'\\', 1); at != std::wstring::npos && at <= last; at = path.find(L'\\', at + 1)) {
        const std::wstring folder = path.substr(0, at);
        if (platform::DevGetAttributes(folder.c_str()) == INVALID_FILE_ATTRIBUTES) platform::DevCreateFolder(folder.c_str());
    }
}

bool FolderPartMissing(const std::wstring& path) {
    const size_t last = path.find_last_of(L'\\');
    if (last == std::wstring::npos || last == 0) return false;
    return platform::DevGetAttributes(path.substr(0, last).c_str()) == INVALID_FILE_ATTRIBUTES;
}

} // namespace

FileStream* FileStream::Open(const wchar_t* path, bool write, uint32_t* error) {
    *error = 0;
    HANDLE handle;
    if (write) {
        auto create = [&] {
            return platform::DevCreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE);
        };
        handle = create();
        if (handle == INVALID_HANDLE_VALUE && FolderPartMissing(path)) {
            MakeFolders(path);
            handle = create();
        }
    } else {
        handle = platform::DevCreateFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
        const DWORD code = ::GetLastError();
        if (handle == INVALID_HANDLE_VALUE && (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION))
            handle = platform::DevCreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        *error = code ? code : (write ? kErrWriteFault : kErrReadFault);
        return nullptr;
    }
    auto* stream = new (std::nothrow) FileStream(handle, path);
    if (!stream) {
        CloseHandle(handle);
        *error = kErrOutOfMemory;
    }
    return stream;
}

FileStream::~FileStream() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
}

ULONG FileStream::AddRef() { return InterlockedIncrement(&m_references); }

ULONG FileStream::Release() {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return left;
}

uint32_t FileStream::Read(void* buffer, uint32_t bytes) {
    DWORD read = 0;
    m_lastError = ReadFile(m_handle, buffer, bytes, &read, nullptr) ? 0 : ::GetLastError();
    return read;
}

uint32_t FileStream::Write(const void* buffer, uint32_t bytes) {
    DWORD written = 0;
    m_lastError = WriteFile(m_handle, buffer, bytes, &written, nullptr) ? 0 : ::GetLastError();
    if (!m_lastError && written < bytes) m_lastError = kErrDiskFull;
    return written;
}

int64_t FileStream::Seek(int64_t position) {
    LARGE_INTEGER to, now;
    to.QuadPart = position;
    if (position < 0 || !SetFilePointerEx(m_handle, to, &now, FILE_BEGIN)) {
        m_lastError = position < 0 ? kErrInvalidParameter : ::GetLastError();
        return -1;
    }
    m_lastError = 0;
    return now.QuadPart;
}

int64_t FileStream::Tell() {
    LARGE_INTEGER zero{}, now{};
    return SetFilePointerEx(m_handle, zero, &now, FILE_CURRENT) ? now.QuadPart : -1;
}

} // namespace shell
