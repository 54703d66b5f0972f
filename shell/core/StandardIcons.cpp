// Standard-icon image lists.
#include "StandardIcons.h"
#include "device/Device.h"
#include "imaging/Imaging.h"

#include <shellapi.h>

namespace shell {
namespace {

HIMAGELIST g_small = nullptr;
HIMAGELIST g_large = nullptr;

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = platform::DevGetAttributes(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring InstallDir() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Apps\\Vendra Explorer", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    wchar_t value[MAX_PATH];
    DWORD bytes = sizeof(value) - sizeof(wchar_t), type = 0;
    LONG result = RegQueryValueExW(key, L"InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) return {};
    value[bytes / sizeof(wchar_t)] = 0;
    return value;
}

// The system icon of a folder with these attributes; a generic icon keeps the indexes stable when
// the platform has none.
HICON SystemFolderIcon(DWORD attributes, UINT sizeFlag, bool open) {
    SHFILEINFOW info = {};
    UINT flags = SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | sizeFlag | (open ? SHGFI_OPENICON : 0);
    if (SHGetFileInfoW(L"\\NonExist", attributes, &info, sizeof(info), flags) && info.hIcon) return info.hIcon;
    return CopyIcon(LoadIconW(nullptr, IDI_APPLICATION));
}

// Empties or creates a list of the given icon size and adds the three system icons.
HIMAGELIST PrepareList(HIMAGELIST list, int size, UINT sizeFlag) {
    if (list) {
        ImageList_RemoveAll(list);
    } else {
        list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 4, 1);
        if (!list) return nullptr;
    }
    const struct {
        DWORD attributes;
        bool open;
    } system[3] = {{FILE_ATTRIBUTE_DIRECTORY, false},
                   {FILE_ATTRIBUTE_DIRECTORY, true},
                   {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY, false}};
    for (const auto& entry : system) {
        HICON icon = SystemFolderIcon(entry.attributes, sizeFlag, entry.open);
        ImageList_AddIcon(list, icon);
        DestroyIcon(icon);
    }
    return list;
}

HBITMAP LoadStrip(const std::wstring& skins, int size, COLORREF mask) {
    wchar_t name[32];
    wsprintfW(name, L"Icons_%d.png", size);
    std::wstring host;
    if (!platform::MapDevicePath((skins + name).c_str(), &host)) return nullptr;
    HBITMAP strip = platform::DecodeImageFile(host.c_str(), nullptr, nullptr);
    if (strip) platform::FlattenAlpha(strip, mask);
    return strip;
}

} // namespace

std::wstring SkinFolder(HMODULE module) {
    wchar_t own[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, own, MAX_PATH);
    if (length && length < MAX_PATH) {
        std::wstring folder(own, length);
        const size_t slash = folder.find_last_of(L'\\');
        if (slash != std::wstring::npos) {
            folder.resize(slash + 1);
            folder += L"Skins";
            if (IsFolder(folder)) return folder + L"\\";
        }
    }
    std::wstring install = InstallDir();
    if (install.empty()) return {};
    while (!install.empty() && install.back() == L'\\') install.pop_back();
    install += L"\\Skins";
    return IsFolder(install) ? install + L"\\" : std::wstring();
}

void SetStandardIcons(HMODULE module, HBITMAP smallStrip, HBITMAP largeStrip, COLORREF mask) {
    const int smallSize = GetSystemMetrics(SM_CXSMICON);
    const int largeSize = GetSystemMetrics(SM_CXICON);
    HBITMAP loadedSmall = nullptr, loadedLarge = nullptr;
    if (!smallStrip && !largeStrip) {
        const std::wstring skins = SkinFolder(module);
        if (!skins.empty()) {
            loadedSmall = LoadStrip(skins, smallSize, mask);
            loadedLarge = LoadStrip(skins, largeSize, mask);
            smallStrip = loadedSmall;
            largeStrip = loadedLarge;
        }
    }
    g_small = PrepareList(g_small, smallSize, SHGFI_SMALLICON);
    g_large = PrepareList(g_large, largeSize, SHGFI_LARGEICON);
    if (g_small && smallStrip) ImageList_AddMasked(g_small, smallStrip, mask);
    if (g_large && largeStrip) ImageList_AddMasked(g_large, largeStrip, mask);
    if (loadedSmall) DeleteObject(loadedSmall);
    if (loadedLarge) DeleteObject(loadedLarge);
}

void DestroyStandardIcons() {
    if (g_small) ImageList_Destroy(g_small);
    if (g_large) ImageList_Destroy(g_large);
    g_small = g_large = nullptr;
}

HIMAGELIST SmallStandardIcons() { return g_small; }
HIMAGELIST LargeStandardIcons() { return g_large; }

} // namespace shell
