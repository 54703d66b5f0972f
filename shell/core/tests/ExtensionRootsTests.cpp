// The roots of the extensions a host has loaded.
#include "ExtensionRoots.h"
#include "FileItems.h"
#include "TestSupport.h"
#include "handles/UniqueHandle.h"

#include <gtest/gtest.h>

namespace {

TEST(ExtensionRoots, ComeOnlyFromLibrariesAlreadyLoaded) {
    // This check holds only while nothing earlier in the same test program has loaded the fake
    // extension. Each root returned later is freed with FreeItem once it has been checked.
    EXPECT_TRUE(shell::LoadedExtensionRoots().empty()) << "the shell never loads an extension itself";
    const std::wstring path = testing_support::ProgramFolder() + L"\\fakes\\VFtpShell.dll";
    const platform::UniqueModule ftp(LoadLibraryW(path.c_str()));
    ASSERT_TRUE(ftp);
    std::vector<PIDL> roots = shell::LoadedExtensionRoots();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->kind & kKindTypeMask, kKindFtp);
    for (PIDL root : roots) shell::FreeItem(root);
}

} // namespace
