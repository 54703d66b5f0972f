// The file-item operations (ItemHandler slots 1 to 10) shared by the file-system, network,
// recycle-bin and archive-proxy handlers, which differ only in CreateFolder.
#pragma once

#include "vshell/Folder.h"

namespace shell {

class FileItemHandler : public ItemHandler {
public:
    HRESULT GetIcon(PIDL item, uint32_t flags, int32_t* icon) override;
    HRESULT ParseDisplayName(const wchar_t* path, void* reserved, PIDL* item, uint32_t* attributes) override;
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

ItemHandler* TheFileSystemHandler();
ItemHandler* TheNetworkHandler();

} // namespace shell
