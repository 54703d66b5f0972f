// Standard-icon image lists.
#include "StandardIcons.h"
#include "Registry.h"
#include "device/Device.h"
#include "imaging/Imaging.h"
#include "module/Module.h"

#include <shellapi.h>

namespace shell {
namespace {

HIMAGELIST g_small = nullptr;
HIMAGELIST g_large = nullptr;

// A string of type REG_SZ only.
std::wstring InstallDir() {
    common::RegistryKey key(HKEY_LOCAL_MACHINE, L"Software\\Apps\\Vendra Explorer");
    wchar_t value[MAX_PATH];
    // A failure to open or read, or a value of any other type such as REG_EXPAND_SZ, gives an
    // empty string, which SkinFolder treats as no install folder.
    if (!key.Open(nullptr, false) || !key.ReadString(L"InstallDir", value, MAX_PATH) || key.LastType() != REG_SZ)
        return {};
    return value;
}

// The system icon of a folder with these attributes; a generic icon keeps the indexes stable when
// the platform has none.
HICON SystemFolderIcon(DWORD attributes, UINT sizeFlag, bool open) {
    SHFILEINFOW info = {};
    UINT flags = SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | sizeFlag | (open ? SHGFI_OPENICON : 0);
    // SHGFI_USEFILEATTRIBUTES makes the shell pick the icon from `attributes` alone, so the path
    // need not exist; the returned HICON belongs to the caller.
    if (SHGetFileInfoW(L"\\NonExist", attributes, &info, sizeof(info), flags) && info.hIcon) return info.hIcon;
    // CopyIcon returns an owned copy of the shared icon, so the caller's DestroyIcon applies to
    // both branches alike.
    return CopyIcon(LoadIconW(nullptr, IDI_APPLICATION));
}

// Empties or creates a list of the given icon size and adds the three system icons.
HIMAGELIST PrepareList(HIMAGELIST list, int size, UINT sizeFlag) {
    if (list) {
        // An existing list is emptied rather than recreated, so handles already returned by
        // SmallStandardIcons and LargeStandardIcons stay valid.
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
    // The loop order fixes images 0, 1 and 2 as closed folder, open folder and the
    // temporary-directory icon. ImageList_AddIcon copies the icon, so it can be destroyed right
    // after.
    for (const auto& entry : system) {
        HICON icon = SystemFolderIcon(entry.attributes, sizeFlag, entry.open);
        ImageList_AddIcon(list, icon);
        DestroyIcon(icon);
    }
    return list;
}

HBITMAP LoadStrip(const std::wstring& skins, int size, COLORREF mask) {
    wchar_t name[32];
    // With 16-pixel small icons the file looked for is "Icons_16.png".
    wsprintfW(name, L"Icons_%d.png", size);
    std::wstring host;
    // A path that cannot be mapped gives no strip, and the list keeps only the system icons.
    if (!platform::MapDevicePath((skins + name).c_str(), &host)) return nullptr;
    HBITMAP strip = platform::DecodeImageFile(host.c_str(), nullptr, nullptr);
    if (strip) platform::FlattenAlpha(strip, mask);
    return strip;
}

} // namespace

std::wstring SkinFolder(HMODULE module) {
    const std::wstring folder = platform::ModuleFolder(module);
    if (!folder.empty()) {
        const std::wstring skins = folder + L"\\Skins";
        // The library's own Skins folder takes precedence over the install folder.
        if (platform::DevFolderExists(skins.c_str())) return skins + L"\\";
    }
    std::wstring install = InstallDir();
    if (install.empty()) return {};
    while (!install.empty() && install.back() == L'\\') install.pop_back();
    install += L"\\Skins";
    return platform::DevFolderExists(install.c_str()) ? install + L"\\" : std::wstring();
}

void SetStandardIcons(HMODULE module, HBITMAP smallStrip, HBITMAP largeStrip, COLORREF mask) {
    const int smallSize = GetSystemMetrics(SM_CXSMICON);
    const int largeSize = GetSystemMetrics(SM_CXICON);
    HBITMAP loadedSmall = nullptr, loadedLarge = nullptr;
    // Skin strips are loaded only when the caller passes neither; passing just one leaves the
    // other list with the three system icons only.
    if (!smallStrip && !largeStrip) {
        const std::wstring skins = SkinFolder(module);
        if (!skins.empty()) {
            loadedSmall = LoadStrip(skins, smallSize, mask);
            loadedLarge = LoadStrip(skins, largeSize, mask);
            smallStrip = loadedSmall;
            largeStrip = loadedLarge;
        }
    }
    // Both lists are prepared even without strips, so a list that could be created always holds
    // the system icons.
    g_small = PrepareList(g_small, smallSize, SHGFI_SMALLICON);
    g_large = PrepareList(g_large, largeSize, SHGFI_LARGEICON);
    // ImageList_AddMasked copies the bitmap and cuts it into images of the list's width: a
    // 160-pixel strip in a 16-pixel list gives 10 images, 3 to 12.
    if (g_small && smallStrip) ImageList_AddMasked(g_small, smallStrip, mask);
    if (g_large && largeStrip) ImageList_AddMasked(g_large, largeStrip, mask);
    // Only strips loaded here are deleted; strips passed in stay the caller's.
    if (loadedSmall) DeleteObject(loadedSmall);
    if (loadedLarge) DeleteObject(loadedLarge);
}

void DestroyStandardIcons() {
    if (g_small) ImageList_Destroy(g_small);
    if (g_large) ImageList_Destroy(g_large);
    // Resetting makes a later SetStandardIcons create new lists instead of reusing destroyed
    // handles.
    g_small = g_large = nullptr;
}

HIMAGELIST SmallStandardIcons() { return g_small; }
HIMAGELIST LargeStandardIcons() { return g_large; }

} // namespace shell
