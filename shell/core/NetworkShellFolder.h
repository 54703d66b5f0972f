// The folders of the network root and of the recycle bin: file-system folders that enumerate in
// their own way.
#pragma once

#include "FileSystemFolder.h"

namespace shell {

// Lists the drives of the network folder: its folders, then the names of
// HKLM\Software\Vendra\Shell\NetDrives not listed already.
class NetworkShellFolder final : public FileSystemFolder {
public:
    using FileSystemFolder::FileSystemFolder;
    HRESULT BeginEnum(uint32_t flags, uint32_t count, const PIDL* items, DynPidlArray* array, const void* filter,
                      void* userData) override;
    HRESULT Next(PIDL* item) override;

private:
    std::vector<std::wstring> m_drives;
    size_t m_next = 0;
};

// Lists the files of every recycle bin: the root's "~Recycled", then each storage card's.
class RecycleBinFolder final : public FileSystemFolder {
public:
    using FileSystemFolder::FileSystemFolder;
    HRESULT BeginEnum(uint32_t flags, uint32_t count, const PIDL* items, DynPidlArray* array, const void* filter,
                      void* userData) override;
    HRESULT Next(PIDL* item) override;

protected:
    // The bin item stands for every bin's files (its name is a title, not a path); anything else is
    // a folder of the file system.
    HRESULT AppendChildren(PIDL folder, DynPidlArray* array) override;

private:
    bool OpenNextBin();
    std::vector<std::wstring> m_bins;
    size_t m_nextBin = 0;
};

} // namespace shell
