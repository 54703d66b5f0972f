// The ShellFolder of the archive namespace: enumerates archive folders (an archive file of the file
// system is its root) and serves as source and target of the engine's transfers. Changes of a
// transfer go into one update of the archive, committed by EndTransfer.
//
// A folder holds one use of every archive it touched (ArchiveFile::Acquire) until it is released.
#pragma once

#include "CountItems.h"
#include "archive/FileDriver.h"
#include "vshell/Folder.h"
#include "vshell/PidlArray.h"

#include <string>
#include <vector>

namespace zipshell {

class ArchiveFile;

class ZipFolder final : public ShellFolder, private shell::FolderExpander {
  public:
    explicit ZipFolder(HWND owner) : m_owner(owner) {}

    HRESULT BeginEnum(uint32_t flags, uint32_t count, const PIDL* items, DynPidlArray* array, const void* filter,
                      void* userData) override;
    HRESULT Next(PIDL* item) override;
    HRESULT CountItems(uint32_t* count, uint64_t* bytes) override;
    HRESULT EndEnum() override;
    uint32_t BeginTransfer() override { return 0; }
    uint32_t EndTransfer(uint32_t result) override;
    uint32_t OpenRead(PIDL item, CeFindData* findData, ShellStream** stream) override;
    uint32_t OpenWrite(PIDL folder, const wchar_t* name, CeFindData* findData, ShellStream** stream) override;
    uint32_t CloseStream(ShellStream** stream, uint32_t mode) override;
    uint32_t FinishWrite(ShellStream** stream, const CeFindData* source) override;
    uint32_t CreateFolder(PIDL parent, const wchar_t* name) override;
    uint32_t Delete(PIDL item, const wchar_t* name) override;
    uint32_t GetBufferSize() override { return 0x8000; }
    uint32_t SetupProgress(StdProgressInterface* progress, uint32_t) override {
        m_progress = progress;
        return 0;
    }
    const wchar_t* GetErrorText(uint32_t) override { return nullptr; }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override;

  private:
    ~ZipFolder();

    // Takes one use of `archive` for this folder (once).
    zip::Status Use(ArchiveFile* archive);
    // The archive of a transfer's target and the path inside it; 50 when it takes no new entries.
    uint32_t Target(PIDL folder, ArchiveFile** archive, std::wstring* inner);
    uint32_t EnsureUpdate(ArchiveFile* archive);
    uint32_t MakeFolders(ArchiveFile* archive, const std::wstring& path);
    bool Wanted(const wchar_t* name, const zip::EntryInfo& info) const;
    PIDL NewItem(ArchiveFile* archive, PIDL parent, const wchar_t* name, const zip::EntryInfo& info,
                 DynPidlArray* array);
    HRESULT OpenNextFolder();
    void CloseFind();

    HRESULT AppendChildren(PIDL folder, DynPidlArray* array) override;
    uint64_t SizeOf(PIDL item) override;

    HWND m_owner;
    ULONG m_references = 1;
    std::vector<ArchiveFile*> m_used;
    // Enumeration.
    uint32_t m_flags = 0;
    uint32_t m_count = 0;
    const PIDL* m_items = nullptr;
    DynPidlArray* m_array = nullptr;
    const wchar_t* m_patterns = nullptr;
    uint32_t m_next = 0; // the next of m_items to open
    ArchiveFile* m_findArchive = nullptr;
    zip::FindHandle* m_find = nullptr;
    PIDL m_findParent = nullptr;
    bool m_parentEntryDue = false;
    // Transfers.
    ArchiveFile* m_updating = nullptr;
    StdProgressInterface* m_progress = nullptr;
};

} // namespace zipshell
