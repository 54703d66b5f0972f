// Special items and standard folders.
#include "KnownFolders.h"
#include "FileItems.h"
#include "FileSystemHandler.h"
#include "NetworkShellFolder.h"
#include "Language.h"
#include "NetworkFolder.h"
#include "Registry.h"
#include "ShellResources.h"
#include "device/Device.h"
#include "services/recycle/RecycleBin.h"
#include "vshell/Exports.h"

#include <new>
#include <shlobj.h>

namespace shell {
namespace {

class RecycleBinHandler final : public FileItemHandler {
public:
    // The folder is created on the heap and handed to the caller. Allocation failure gives
    // E_OUTOFMEMORY with *folder null.
    HRESULT CreateFolder(HWND owner, ShellFolder** folder) override {
        if (!folder) return E_FAIL;
        *folder = new (std::nothrow) RecycleBinFolder(owner);
        return *folder ? 0 : E_OUTOFMEMORY;
    }
};

// This is the one handler every recycle-bin item points to. Its Release returns 0 and deletes
// nothing, so the static lives for the whole program.
RecycleBinHandler g_recycleBin;

PIDL MakeAbsoluteItem(const wchar_t* path, bool networkRoot) {
    FileItemOptions options;
    options.absolute = true;
    options.networkRoot = networkRoot;
    return CreateFileItem(path, options);
}

// The item is named "\" plus the loaded title and is built like any absolute item. Its attributes
// are then replaced outright, not combined, and its handler is swapped, so CreateFolder on it
// yields a RecycleBinFolder.
PIDL MakeRecycleBinItem() {
    wchar_t title[64];
    common::LoadStr(IDS_RECYCLE_BIN, title, 64);
    const std::wstring path = std::wstring(L"\\") + title;
    PIDL item = MakeAbsoluteItem(path.c_str(), false);
    if (!item) return nullptr;
    item->attributes = kItemInRecycleBin | kAttrDirectory;
    item->icon = kIconRecycleBin;
    item->kind |= kKindNoSubfolders | kKindRecycleBin;
    item->handler = &g_recycleBin;
    return item;
}

// The device names the dialog class "Dialog"; desktop Win32, where this runs, names it "#32770".
bool IsDialogWindow(HWND window) {
    // Sixteen characters hold either class name. A longer class name comes back truncated and
    // matches neither.
    wchar_t name[16] = L"";
    return window && GetClassNameW(window, name, 16) &&
           (_wcsicmp(name, L"Dialog") == 0 || wcscmp(name, L"#32770") == 0);
}

} // namespace

ItemHandler* TheRecycleBinHandler() { return &g_recycleBin; }

bool NetworkFunctionsAvailable() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // If the version cannot be read, the functions are taken to be available.
    if (!GetVersionExW(&version)) return true;
#pragma GCC diagnostic pop
    // The network functions are reported missing only when all three conditions hold together.
    return !(version.dwMajorVersion < 4 && version.dwBuildNumber >= 1 && version.dwBuildNumber <= 9999);
}

PIDL MakeSpecialFolderItem(HWND owner, int id) {
    switch (id) {
    case kFolderDeviceRoot:
        return MakeAbsoluteItem(L"\\", false);
    case kFolderRecycleBin:
        // A host about to show the bin gets it trimmed to its limit first; the shell's own dialogs
        // (class "Dialog") only look for it.
        if (!IsDialogWindow(owner)) TrimAllBins();
        return MakeRecycleBinItem();
    case kFolderNetwork: {
        DWORD registered = 0;
        // registered starts at 0, which is also the value used if the read leaves it untouched.
        common::ReadDwordValue(HKEY_LOCAL_MACHINE, L"Comm\\Redir", L"RegisterFSRoot", &registered);
        // The network root item is made only when the functions exist and RegisterFSRoot is zero.
        if (!NetworkFunctionsAvailable() || registered) return nullptr;
        return MakeAbsoluteItem(common::NetworkFolderName(), true);
    }
    default:
        return nullptr;
    }
}

std::wstring StandardFolderPath(int id) {
    switch (id) {
    case CSIDL_PROGRAMS:
        return L"\\Windows\\Start Menu\\Programs";
    case CSIDL_PERSONAL:
        return L"\\My Documents";
    case CSIDL_FAVORITES:
    case CSIDL_STARTMENU:
        return L"\\Windows\\Start Menu";
    case CSIDL_STARTUP:
        return L"\\Windows\\StartUp";
    case kFolderNetwork:
        return common::NetworkFolderName();
    case CSIDL_MYPICTURES:
        // Pictures fall back to My Documents when the device lacks the subfolder.
        return platform::DevFolderExists(L"\\My Documents\\My Pictures") ? L"\\My Documents\\My Pictures"
                                                                         : L"\\My Documents";
    default:
        // An empty string is returned for any id not listed above.
        return {};
    }
}

} // namespace shell

// E_FAIL covers both a null out-pointer and an id that yields no item. On success the caller owns
// the heap item.
extern "C" HRESULT VShellGetSpecialFolderLocation(HWND owner, int id, PIDL* item) {
    if (!item) return E_FAIL;
    *item = shell::MakeSpecialFolderItem(owner, id);
    return *item ? 0 : E_FAIL;
}
