// The archive namespace's ItemHandler: one static object, handed out by VShellGetZipFolder. The
// archive proxy of the shell forwards archive files of the file system to it; it makes folder
// objects, answers names, order and attributes of archive items, and makes absolute copies.
#pragma once

#include "vshell/Folder.h"

namespace zipshell {

class ZipItemHandler final : public ItemHandler {
  public:
    HRESULT CreateFolder(HWND owner, ShellFolder** folder) override;
    HRESULT GetIcon(PIDL item, uint32_t flags, int32_t* icon) override;
    HRESULT ParseDisplayName(const wchar_t*, void*, PIDL*, uint32_t*) override { return kExtensionFailure; }
    HRESULT MakeAbsolute(PIDL item, PIDL* absolute) override;
    HRESULT SetItemName(PIDL item, const wchar_t* name, uint32_t flags, PIDL* renamed) override;
    HRESULT Reserved() override { return E_FAIL; }
    int32_t CompareItems(uint32_t key, PIDL a, PIDL b) override;
    HRESULT GetAttributesOf(uint32_t count, const PIDL* items, uint32_t* flags) override;
    HRESULT GetUIObject(HWND owner, uint32_t count, const PIDL* items, const GUID* id, uint32_t* flags,
                        void** object) override;
    const wchar_t* GetDisplayName(PIDL item, uint32_t kind, wchar_t* buffer, uint32_t size) override;
    HRESULT Release() override { return 0; }
};

ZipItemHandler* TheHandler();

} // namespace zipshell
