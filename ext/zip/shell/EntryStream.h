// The ShellStream of an archive entry: the archive library's entry stream behind the folder
// contract. The folder that opened it closes it (finishing or dropping the entry).
#pragma once

#include "archive/ByteStream.h"
#include "vshell/Folder.h"

namespace zipshell {

class ArchiveFile;

class ArchiveStream final : public ShellStream {
  public:
    ArchiveStream(ArchiveFile* archive, zip::ByteStream* inner, bool writing)
        : m_archive(archive), m_inner(inner), m_writing(writing) {}

    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override;
    uint32_t Read(void* buffer, uint32_t bytes) override;
    uint32_t Write(const void* buffer, uint32_t bytes) override;
    int64_t Seek(int64_t position) override;
    int64_t Tell() override { return m_inner ? m_inner->Tell() : -1; }
    HANDLE GetHandle() override { return nullptr; }
    uint32_t GetLastError() override { return m_lastError; }

    // Finishes (or with `abort` drops) the entry and gives the stream back to the archive; the
    // first failure of a Write refuses a finish.
    uint32_t Close(bool abort);
    ArchiveFile* Archive() const { return m_archive; }
    bool Writing() const { return m_writing; }

  private:
    ~ArchiveStream();

    ArchiveFile* m_archive;
    zip::ByteStream* m_inner;
    bool m_writing;
    uint32_t m_lastError = 0;
    uint32_t m_writeError = 0;
    ULONG m_references = 1;
};

} // namespace zipshell
