// The file-system stream: a device file opened for reading or writing.
#pragma once

#include "vshell/Folder.h"

#include <string>

namespace shell {

class FileStream final : public ShellStream {
public:
    // Opens `path` (a device path): for writing it is created (replacing an existing file; missing
    // folders along the path are made) with the archive attribute and no sharing; for reading it is
    // shared for reading, and for writing too when another program holds it. On failure `error` is
    // the platform's code, or 29 (write) / 30 (read) when there is none, and the result is null.
    static FileStream* Open(const wchar_t* path, bool write, uint32_t* error);

    ULONG AddRef() override;
    ULONG Release() override;
    uint32_t Read(void* buffer, uint32_t bytes) override;
    uint32_t Write(const void* buffer, uint32_t bytes) override;
    int64_t Seek(int64_t position) override;
    int64_t Tell() override;
    HANDLE GetHandle() override { return m_handle; }
    uint32_t GetLastError() override { return m_lastError; }

    const std::wstring& Path() const { return m_path; }

private:
    FileStream(HANDLE handle, std::wstring path) : m_handle(handle), m_path(std::move(path)) {}
    ~FileStream();

    HANDLE m_handle;
    uint32_t m_lastError = 0;
    volatile LONG m_references = 1;
    std::wstring m_path;
};

} // namespace shell
