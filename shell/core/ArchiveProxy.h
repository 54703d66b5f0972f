// The archive proxy: the handler of archive files (zip, rar, rNN) in the file system. Its item
// operations are the file system's; CreateFolder loads the archive module on first use and forwards.
#pragma once

#include "FileSystemHandler.h"

namespace shell {

class ArchiveProxy final : public FileItemHandler {
public:
    HRESULT CreateFolder(HWND owner, ShellFolder** folder) override;

    // At library load: computes the module's path and whether its file exists; loads nothing.
    void Initialize(HMODULE shellModule);
    // The module's library path: the `Library` value of the ZIPShell module key when that file
    // exists, else VZipShell.dll beside the shell library.
    const wchar_t* LibraryPath() const { return m_path; }
    bool LibraryExists() const { return m_libraryExists != FALSE; }

    // `extension` starts at the "."; zip, rar or r + two digits (case-insensitive, further
    // characters ignored), and only while the module's file exists.
    bool IsArchiveExtension(const wchar_t* extension) const;
    // The folder (device path) holds a *.zip or, failing that, a *.rar file.
    bool FolderContainsArchives(const wchar_t* folder) const;
    // Entries can be created in the archive item.
    bool CanWrite(PIDL item) const;

    // Loads the module and binds its handler; false when archives are off for good.
    bool EnsureLoaded();
    ItemHandler* ModuleHandler() { return EnsureLoaded() ? m_handler : nullptr; }
    // Asks the loaded module to close an open archive before its file changes: 1 when nothing had to
    // be done or it was closed, 0 when the archive could not be closed.
    int ReleaseBeforeChange(PIDL item, const wchar_t* path);
    // Calls the module's VShellDestroyModule (when asked) and frees it.
    void Unload(bool destroyModule);
    // Archive support off for the rest of the process.
    void Disable();

private:
    typedef ItemHandler* (*GetZipFolderProc)();
    typedef int (*DettachProc)(const wchar_t* path);

    // Freed by Unload alone, not by an owner: the proxy is a static object, whose destructor would free
    // the library while the process ends, from inside DllMain.
    HMODULE m_library = nullptr;
    ItemHandler* m_handler = nullptr;
    BOOL m_libraryExists = FALSE;
    BOOL m_enabled = TRUE;
    DettachProc m_dettach = nullptr;
    wchar_t m_path[MAX_PATH] = {};
};

ArchiveProxy* TheArchiveProxy();

} // namespace shell
