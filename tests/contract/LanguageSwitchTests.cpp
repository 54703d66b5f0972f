// The shell library's texts follow the LangID setting each time the library is loaded.
#include "TestSupport.h"
#include "module/Module.h"
#include "vshell/Exports.h"

#include <gtest/gtest.h>

#include <string>

namespace {

typedef HRESULT (*SpecialFolderProc)(HWND, int, PIDL*);
typedef BOOL (*GetMallocProc)(ShellAllocator**);

// Loads the library, asks for the device root's title and unloads it again.
std::wstring DeviceTitle() {
    HMODULE shell = LoadLibraryW(L"VFileShell.dll");
    if (!shell) return L"<not loaded>";
    auto special = platform::GetProc<SpecialFolderProc>(shell, "VShellGetSpecialFolderLocation");
    auto getMalloc = platform::GetProc<GetMallocProc>(shell, "VShellGetMalloc");
    std::wstring title = L"<no root>";
    PIDL root = nullptr;
    ShellAllocator* allocator = nullptr;
    if (special && getMalloc && getMalloc(&allocator) && special(nullptr, 0, &root) == 0) {
        wchar_t buffer[64];
        title = root->handler->GetDisplayName(root, 2, buffer, 64);
        root->handler->Release();
        allocator->Free(root);
    }
    FreeLibrary(shell);
    return title;
}

TEST(LanguageSwitch, ReloadingTheShellLibraryPicksUpTheNewLanguage) {
    testing_support::TestRegistry registry;
    // No setting: the desktop's language where a module of it is there (English), else the built-in texts.
    const bool english = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_ENGLISH;
    EXPECT_EQ(DeviceTitle(), english ? L"My Device" : L"我的设备") << "no setting: the desktop's language";
    registry.SetDword(L"Software\\Vendra\\Shell", L"LangID", 0x0409);
    EXPECT_EQ(DeviceTitle(), L"My Device");
    registry.SetDword(L"Software\\Vendra\\Shell", L"LangID", 0x0804);
    EXPECT_EQ(DeviceTitle(), L"我的设备");
    registry.SetDword(L"Software\\Vendra\\Shell", L"LangID", 0x0411);
    EXPECT_EQ(DeviceTitle(), L"My Device") << "a language without a module falls back to English";
}

} // namespace
