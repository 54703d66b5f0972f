// Module file names and folders.
#include "module/Module.h"

#include <gtest/gtest.h>

namespace {

// Paths are compared without regard to case, since the system folder and a module's recorded path
// may spell the same folder in different cases.
bool SamePath(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

TEST(ModuleFolder, IsTheFolderOfTheModulesFileWithoutASeparator) {
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    // kernel32.dll is loaded into every process from the system folder, so its folder must equal
    // GetSystemDirectoryW's answer exactly, with no trailing separator.
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    EXPECT_PRED2(SamePath, platform::ModuleFolder(kernel), system);
    EXPECT_PRED2(SamePath, platform::ModuleFileName(kernel), std::wstring(system) + L"\\kernel32.dll");

    const std::wstring program = platform::ModuleFolder(nullptr);
    ASSERT_FALSE(program.empty());
    EXPECT_PRED2(SamePath, platform::ModuleFileName(nullptr), program + L"\\platform_tests.exe");
}

TEST(ModuleFolder, IsEmptyForWhatIsNoModule) {
    // No module is loaded at this handle, so both look-ups must come back empty.
    const HMODULE none = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x10));
    EXPECT_EQ(platform::ModuleFileName(none), L"");
    EXPECT_EQ(platform::ModuleFolder(none), L"");
}

} // namespace
