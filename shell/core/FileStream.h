// The file-system stream: a device file opened for reading, or a new file being written.
//
// A write goes into a hidden temporary file beside the target (WriteTemporary.h), which takes the
// target's name only when the write is committed; an abort deletes it. So an existing target stays
// as it was until the new one is complete, and neither an abort nor a process ended half-way leaves
// a partial target; a file that replaces another is flushed before it takes its name. What a process
// that ended half-way leaves goes with the next listing of the folder.
#pragma once

#include "handles/UniqueHandle.h"
#include "vshell/Folder.h"

#include <string>

namespace shell {

class FileStream final : public ShellStream {
public:
    // Opens the existing file `path` (a device path) for reading, shared for reading, and for
    // writing too when another program holds it. On failure `error` is the platform's code, or 30
    // when there is none, and the result is null.
    static FileStream* OpenRead(const wchar_t* path, uint32_t* error);

    // Starts writing the file `path` (a device path): missing folders along the path are made. An
    // existing file is replaced at commit only when `replace` is set; otherwise a file that appears
    // there meanwhile makes the commit fail with 80. On failure `error` is the platform's code, or 29
    // when there is none (206 when no temporary name fits beside an existing target).
    static FileStream* CreateWrite(const wchar_t* path, bool replace, uint32_t* error);

    // Puts the written file in place and closes it: 0, or the error of the step that failed (a
    // failed Write's error first), in which case nothing changed at the target and the temporary
    // file is gone. The stream's handle is closed in every case.
    uint32_t Commit();
    // Closes and deletes what was written; the target is as it was.
    void Abort();

    ULONG AddRef() override;
    ULONG Release() override; // the last Release of an uncommitted write aborts it
    uint32_t Read(void* buffer, uint32_t bytes) override;
    uint32_t Write(const void* buffer, uint32_t bytes) override;
    int64_t Seek(int64_t position) override;
    int64_t Tell() override;
    HANDLE GetHandle() override { return m_handle.Get(); }
    uint32_t GetLastError() override { return m_lastError; }

    // The target's path.
    const std::wstring& Path() const { return m_path; }

private:
    FileStream(platform::UniqueFile&& handle, std::wstring path)
        : m_handle(std::move(handle)), m_path(std::move(path)) {}
    ~FileStream();

    platform::UniqueFile m_handle;
    uint32_t m_lastError = 0;
    uint32_t m_writeError = 0;  // the first failed Write's error; a commit is refused with it
    volatile LONG m_references = 1;
    std::wstring m_path;
    std::wstring m_written;     // the file being written (temporary, or the target itself); "" when reading
    bool m_replace = false;
    bool m_pending = false;     // written and neither committed nor aborted yet
};

} // namespace shell
