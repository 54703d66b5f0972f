// The file-system ShellFolder: enumerates one folder at a time (with attribute filters, patterns, a
// filter callback or an extension-to-icon table) and serves as source and target of transfers.
// The network folder and the recycle bin share everything but enumeration.
#pragma once

#include "CountItems.h"
#include "device/Device.h"
#include "vshell/Folder.h"

#include <string>
#include <vector>

namespace shell {

class FileSystemFolder : public ShellFolder, protected FolderExpander {
public:
    explicit FileSystemFolder(HWND owner) : m_owner(owner) {}

    HRESULT BeginEnum(uint32_t flags, uint32_t count, const PIDL* items, DynPidlArray* array, const void* filter,
                      void* userData) override;
    HRESULT Next(PIDL* item) override;
    HRESULT CountItems(uint32_t* count, uint64_t* bytes) override;
    HRESULT EndEnum() override;
    uint32_t BeginTransfer() override { return 0; }
    uint32_t EndTransfer(uint32_t result) override { return result; }
    uint32_t OpenRead(PIDL item, CeFindData* findData, ShellStream** stream) override;
    uint32_t OpenWrite(PIDL folder, const wchar_t* name, CeFindData* findData, ShellStream** stream) override;
    uint32_t CloseStream(ShellStream** stream, uint32_t mode) override;
    uint32_t FinishWrite(ShellStream** stream, const CeFindData* source) override;
    uint32_t CreateFolder(PIDL parent, const wchar_t* name) override;
    uint32_t Delete(PIDL item, const wchar_t* name) override;
    uint32_t GetBufferSize() override { return 0x8000; }
    uint32_t SetupProgress(StdProgressInterface*, uint32_t) override { return 0; }
    const wchar_t* GetErrorText(uint32_t) override { return nullptr; }
    ULONG AddRef() override;
    ULONG Release() override;

protected:
    virtual ~FileSystemFolder();

    // Starts the search on a folder (or, for a file, on that file in its folder): 0, 206 when the path
    // does not fit, or the platform's error when the folder cannot be searched (an empty one can).
    uint32_t StartOn(PIDL item);
    // The next match of the search StartOn began, as an item (the folder's own Next may serve other
    // lists, as the network root and the recycle bin do).
    HRESULT NextMatch(PIDL* item);
    void CloseFind();
    // Takes over the arguments of a BeginEnum that lists exactly one folder; false for any other.
    bool AdoptSingle(uint32_t flags, uint32_t count, const PIDL* items, DynPidlArray* array, void* userData);
    // Makes the item for the current match, from the array.
    PIDL MakeItem(const CeFindData& match);
    PIDL MakeParentEntry();
    bool Admit(const CeFindData& match, int* verdict);
    bool ExtensionIconHit(const wchar_t* name, const ExtensionIcon** hit) const;

    HRESULT AppendChildren(PIDL folder, DynPidlArray* array) override;
    uint64_t SizeOf(PIDL item) override;

    HWND m_owner;
    volatile LONG m_references = 1;
    DynPidlArray* m_array = nullptr;
    uint32_t m_count = 0;
    const PIDL* m_items = nullptr;
    CeFindData m_match{};
    EnumFilterCallback m_callback = nullptr;
    PIDL m_folder = nullptr;
    void* m_userData = nullptr;
    std::vector<std::wstring> m_patterns;
    platform::UniqueDevFind m_find;
    std::wstring m_path; // the folder searched, without a trailing "\"
    uint32_t m_exclude = 0;
    uint32_t m_flags = 0;
    bool m_foldersOnly = false;
    bool m_archivesAsFolders = false;
    bool m_inRecycleFolder = false;
    bool m_onNetwork = false; // listing a folder under the network folder
    const ExtensionIcon* m_iconTable = nullptr;
};

} // namespace shell
