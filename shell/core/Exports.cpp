// Exports of the shell core: allocator, standard icons, module shutdown, file items and
// item arrays. No exception leaves an export.
#include "vshell/Exports.h"
#include "ArchiveProxy.h"
#include "FileItems.h"
#include "PidlArray.h"
#include "ShellAllocator.h"
#include "ShellModule.h"
#include "StandardIcons.h"
#include "thumbs/ImageFormatRegistry.h"
#include "services/recycle/RecycleBin.h"
#include "device/Device.h"

#include <new>

using namespace shell;

extern "C" {

BOOL VShellGetMalloc(ShellAllocator** allocator) {
    if (!allocator) return FALSE;
    *allocator = TheAllocator();
    return TRUE;
}

HRESULT VShellSetExplicitIcons(HBITMAP smallStrip, HBITMAP largeStrip, COLORREF mask, DWORD) {
    try {
        SetStandardIcons(ShellInstance(), smallStrip, largeStrip, mask);
    } catch (...) {
        return E_FAIL;
    }
    return 0;
}

HRESULT VShellDestroyModule() {
    TheArchiveProxy()->Unload(true);
    ImageFormatRegistry::Instance().ReleaseModules();
    TrimAllBins();
    return 0;
}

HRESULT VShellCreateFilePidl(const wchar_t* path, PIDL* item) {
    if (!item) return E_FAIL;
    *item = nullptr;
    // The path must name one existing file or folder: a pattern would name whatever matched first.
    if (!path || !path[0] || wcspbrk(path, L"*?")) return E_FAIL;
    CeFindData data;
    if (!platform::DevFindFirstEntry(path, &data)) return E_FAIL;
    FileItemOptions options;
    options.find = &data;
    options.absolute = true;
    *item = CreateFileItem(path, options);
    return *item ? 0 : E_FAIL;
}

DynPidlArray* VShellCreateDynPidlArray(uint32_t blockSize, PrivateHeap* heap) {
    return new (std::nothrow) PidlArray(blockSize, heap);
}

} // extern "C"
