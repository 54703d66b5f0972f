// The archive object of a ZIP file: a plain-file driver and the archive library's ZipArchive.
#pragma once

#include "ArchiveFile.h"
#include "archive/PlainFileDriver.h"
#include "archive/ZipArchive.h"

#include <memory>

namespace zipshell {

class ZipArchiveFile final : public ArchiveFile {
  public:
    // `readOnly`: changes are refused (capabilities 0), e.g. for a file that claims to be another
    // kind of archive.
    ZipArchiveFile(std::wstring path, uint32_t codePage, int level, bool readOnly);

    void Destroy() override;
    zip::Status Acquire() override;
    void Release() override;
    uint32_t Capabilities() override;
    const std::wstring& Path() override { return m_path; }
    bool IsOpen() override { return m_open; }
    void SetCompressionLevel(int level) override;
    zip::Status BeginUpdate() override;
    zip::Status Commit(bool ok, StdProgressInterface* progress) override;
    zip::Status Open(const std::wstring& path, uint32_t codePage) override;
    zip::Status FindFirst(const wchar_t* folder, uint32_t flags, zip::FindHandle** find) override;
    zip::Status FindNext(zip::FindHandle* find, wchar_t* name, uint32_t capacity, zip::EntryInfo* info) override;
    zip::Status FindClose(zip::FindHandle* find) override;
    zip::Status OpenEntry(const wchar_t* path, uint32_t access, zip::EntryInfo* info,
                          zip::ByteStream** stream) override;
    zip::Status CloseEntry(zip::ByteStream* stream, bool abort) override;
    zip::Status Reserved15() override { return static_cast<zip::Status>(-1); }
    zip::Status Reserved16() override { return static_cast<zip::Status>(-1); }
    zip::Status Delete(const wchar_t* path) override;
    zip::Status Rename(const wchar_t* oldPath, const wchar_t* newPath) override;
    zip::Status Close() override;
    void Reserved20() override {}

    void SetCodePage(uint32_t codePage) { m_codePage = codePage; }
    // An update is open (begun and neither committed nor discarded).
    bool Updating() const { return m_open && m_archive->InUpdate(); }
    // The size and time the file had when it was read: a change by another program is noticed.
    bool ChangedOnDisk();

  private:
    zip::Status Reopen();

    std::wstring m_path;
    uint32_t m_codePage;
    int m_level;
    bool m_readOnly;
    bool m_open = false;
    zip::PlainFileDriver m_files;
    std::unique_ptr<zip::ZipArchive> m_archive;
    zip::EntryInfo m_seen; // the file's size and time when it was opened or last written
};

} // namespace zipshell
