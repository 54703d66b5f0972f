// Extension modules as the shell library binds them: the archive proxy with a stand-in archive
// module, and an extension's registration. The shell library is loaded anew for each test, because
// the proxy looks its module up when the library loads.
#include "TestSupport.h"
#include "module/Module.h"
#include "vshell/Exports.h"
#include "vshell/Extension.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Mirrors the record that the fake archive module hands out through its FakeArchiveState export.
// The test reads and writes it through a pointer into that module, so its field order and widths
// have to match the fake's own definition.
struct FakeArchiveCalls {
    // Counted by the fake each time the shell asks it to let go of an archive. The delete test
    // expects 1 after deleting a.zip.
    int dettachCalls;
    // Steers the fake's answer to that request. Setting it to 0 makes the archive count as still
    // open, and the shell then refuses the delete with ERROR_SHARING_VIOLATION.
    int dettachResult;
    int destroyCalls;
    // The device path of the last archive the fake was asked to let go of, in the form "\\a.zip".
    wchar_t lastPath[MAX_PATH];
};

// For example, FakePath(L"FakeZip.dll") gives the program folder followed by \fakes\FakeZip.dll.
// UseModule stores that full path as the module's Library.
std::wstring FakePath(const wchar_t* name) { return testing_support::ProgramFolder() + L"\\fakes\\" + name; }

// The shell library loaded through its exports, as a host holds it.
class Shell {
public:
    // Each Shell is a fresh load, so UseModule has to run before the Shell is constructed for its
    // registry value to be seen.
    Shell() : m_module(LoadLibraryW(L"VFileShell.dll")) {
        // decltype of each export's declaration gives GetProc the exact function type, so later
        // calls are checked against the header's signature.
        createPidl = platform::GetProc<decltype(&VShellCreateFilePidl)>(m_module, "VShellCreateFilePidl");
        special = platform::GetProc<decltype(&VShellGetSpecialFolderLocation)>(m_module, "VShellGetSpecialFolderLocation");
        destroy = platform::GetProc<decltype(&VShellDestroyModule)>(m_module, "VShellDestroyModule");
    }
    ~Shell() {
        // Items are released before destroy and FreeLibrary because each handler's Release is code
        // inside the library. Once the library is unloaded, those calls would have nothing to run.
        for (PIDL item : m_items) {
            item->handler->Release();
            free(item);
        }
        // destroy runs while the library is still mapped, so it can drop any archive module it
        // loaded before FreeLibrary unmaps it.
        destroy();
        FreeLibrary(m_module);
    }
    // Returns null when creation fails. Only items that were created are tracked for cleanup in
    // the destructor.
    PIDL Item(const wchar_t* path) {
        PIDL item = nullptr;
        if (createPidl(path, &item) == 0) m_items.push_back(item);
        return item;
    }
    // Asks for special folder 0 with no window. The delete test uses the result as the device
    // root.
    PIDL Root() {
        PIDL item = nullptr;
        if (special(nullptr, 0, &item) == 0) m_items.push_back(item);
        return item;
    }
    decltype(&VShellCreateFilePidl) createPidl;
    decltype(&VShellGetSpecialFolderLocation) special;
    decltype(&VShellDestroyModule) destroy;

private:
    HMODULE m_module;
    std::vector<PIDL> m_items;
};

class ArchiveProxy : public testing::Test {
protected:
    // Writes the Library value under the ZIPShell module key. A name that is not in the fakes
    // folder, such as Missing.dll, leaves the value pointing at no file.
    void UseModule(const wchar_t* name) {
        registry.SetString(VSHELL_MODULES_KEY L"\\ZIPShell", L"Library", FakePath(name));
    }
    // Finds the fake through its existing module handle rather than loading it. It returns null
    // while the shell has not loaded the fake, and it never loads the fake itself.
    static FakeArchiveCalls* Calls() {
        auto state = platform::GetProc<FakeArchiveCalls* (*)()>(GetModuleHandleW(L"FakeZip.dll"), "FakeArchiveState");
        return state ? state() : nullptr;
    }
    // As fixture members, the registry and device are built before the test body and outlive every
    // Shell the body creates.
    testing_support::TestRegistry registry;
    testing_support::TempDevice device;
};

TEST_F(ArchiveProxy, RecognisesArchivesOnlyWhileTheModuleFileExists) {
    // All four files exist, so only the name decides. The checks expect matching to ignore case
    // and to accept .r07 and .zipx, but not .r7x.
    for (const wchar_t* name : {L"\\a.ZIP", L"\\b.r07", L"\\c.r7x", L"\\d.zipx"}) device.WriteFile(name, "x");
    {
        // The inner scope unloads this Shell before the registry is pointed at a different file
        // for the second load.
        UseModule(L"FakeZip.dll");
        Shell shell;
        for (const wchar_t* name : {L"\\a.ZIP", L"\\b.r07", L"\\d.zipx"})
            EXPECT_NE(shell.Item(name)->attributes & kItemArchive, 0u) << testing_support::Narrow(name);
        EXPECT_EQ(shell.Item(L"\\c.r7x")->attributes & kItemArchive, 0u);
        // Recognition goes by name alone: the items are already marked as archives, yet the fake
        // is not in the process.
        EXPECT_EQ(GetModuleHandleW(L"FakeZip.dll"), nullptr) << "recognising loads nothing";
    }
    UseModule(L"Missing.dll");
    Shell shell;
    // A Library that is missing leaves the module beside the shell library, where one was built.
    const std::wstring beside = platform::ModuleFolder(nullptr) + L"\\VZipShell.dll";
    const bool fallback = GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES;
    EXPECT_EQ((shell.Item(L"\\a.ZIP")->attributes & kItemArchive) != 0, fallback) << "no module, plain files";
}

TEST_F(ArchiveProxy, LoadsTheModuleOnFirstUseAndDestroysItOnRequest) {
    device.WriteFile(L"\\a.zip", "x");
    UseModule(L"FakeZip.dll");
    {
        Shell shell;
        // Creating the item does not load the fake; the first CreateFolder on it does.
        PIDL archive = shell.Item(L"\\a.zip");
        ShellFolder* folder = nullptr;
        ASSERT_EQ(archive->handler->CreateFolder(nullptr, &folder), 0);
        ASSERT_NE(folder, nullptr);
        EXPECT_NE(GetModuleHandleW(L"FakeZip.dll"), nullptr);
        folder->Release();
        // Calls has to be read while the fake is still loaded. After destroy, the handle lookup
        // fails and Calls returns null.
        FakeArchiveCalls* calls = Calls();
        ASSERT_NE(calls, nullptr);
        // destroy unloads the module even though the archive item still holds its handler.
        EXPECT_EQ(shell.destroy(), 0);
        EXPECT_EQ(GetModuleHandleW(L"FakeZip.dll"), nullptr) << "the module is freed";
    }
}

TEST_F(ArchiveProxy, DestroyingLoadsNothingAndLeavesTheShellUsable) {
    device.WriteFile(L"\\a.zip", "x");
    UseModule(L"FakeZip.dll");
    Shell shell;
    PIDL archive = shell.Item(L"\\a.zip");
    ASSERT_NE(archive, nullptr);
    // destroy runs before any archive was opened, so the module was never loaded and destroy must
    // not load it.
    EXPECT_EQ(shell.destroy(), 0);
    EXPECT_EQ(GetModuleHandleW(L"FakeZip.dll"), nullptr) << "nothing is loaded only to be destroyed";
    ShellFolder* folder = nullptr;
    // The item made before the destroy still opens, and this loads the module again. destroy only
    // unloads; it does not disable the proxy.
    ASSERT_EQ(archive->handler->CreateFolder(nullptr, &folder), 0) << "archives open again after a destroy";
    EXPECT_NE(GetModuleHandleW(L"FakeZip.dll"), nullptr);
    folder->Release();
    EXPECT_EQ(shell.destroy(), 0);
    EXPECT_EQ(GetModuleHandleW(L"FakeZip.dll"), nullptr);
}

TEST_F(ArchiveProxy, ADeleteClosesTheArchiveFirstAndStopsWhenItCannot) {
    device.WriteFile(L"\\a.zip", "a");
    device.WriteFile(L"\\b.zip", "b");
    device.WriteFile(L"\\c.txt", "c");
    UseModule(L"FakeZip.dll");
    Shell shell;
    PIDL root = shell.Root();
    ShellFolder* files = nullptr;
    // files is the device root folder, and all three deletes go through it.
    ASSERT_EQ(root->handler->CreateFolder(nullptr, &files), 0);
    EXPECT_EQ(files->Delete(root, L"c.txt"), 0u) << "nothing to release while the module is not loaded";

    ShellFolder* archive = nullptr;
    // Opening and releasing a.zip leaves the fake loaded, so the deletes below go through it.
    ASSERT_EQ(shell.Item(L"\\a.zip")->handler->CreateFolder(nullptr, &archive), 0);
    archive->Release();
    FakeArchiveCalls* calls = Calls();
    ASSERT_NE(calls, nullptr);
    // Before a.zip is removed, the module is asked once to let go of exactly that path.
    EXPECT_EQ(files->Delete(root, L"a.zip"), 0u);
    EXPECT_EQ(calls->dettachCalls, 1);
    EXPECT_STREQ(calls->lastPath, L"\\a.zip");
    EXPECT_FALSE(device.Exists(L"\\a.zip"));

    // The write goes straight into the fake's own record, so it takes effect on the fake's next
    // answer.
    calls->dettachResult = 0; // the archive cannot be closed
    EXPECT_EQ(files->Delete(root, L"b.zip"), static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(device.Exists(L"\\b.zip")) << "a change to an archive that is still open does not go ahead";
    files->Release();
}

TEST_F(ArchiveProxy, AModuleWithoutItsFolderTurnsArchivesOffForGood) {
    device.WriteFile(L"\\a.zip", "x");
    UseModule(L"FakeZipBroken.dll");
    Shell shell;
    PIDL archive = shell.Item(L"\\a.zip");
    // The broken module still lets the name mark the item as an archive; the failure only shows
    // when the folder is opened.
    ASSERT_NE(archive->attributes & kItemArchive, 0u);
    ShellFolder* folder = nullptr;
    EXPECT_EQ(archive->handler->CreateFolder(nullptr, &folder), E_FAIL);
    EXPECT_EQ(folder, nullptr);
    // After the failed open, the broken module is no longer loaded.
    EXPECT_EQ(GetModuleHandleW(L"FakeZipBroken.dll"), nullptr);
    // A fresh item from the same load is now plain, so one failed open turns archive recognition
    // off for the rest of this load.
    EXPECT_EQ(shell.Item(L"\\a.zip")->attributes & kItemArchive, 0u);
}

TEST(ExtensionContract, RegistersUnregistersAndHandsOutItsRoot) {
    testing_support::TestRegistry registry;
    // The extension is loaded directly from the fakes folder, not through the shell library.
    HMODULE module = LoadLibraryW(FakePath(L"VFtpShell.dll").c_str());
    ASSERT_NE(module, nullptr);
    auto install = platform::GetProc<VShellInstallProc>(module, "VShellInstall");
    auto getRoot = platform::GetProc<VShellGetRootProc>(module, "VShellGetRoot");
    auto version = platform::GetProc<VShellGetVersionProc>(module, "VShellGetVersion");
    ASSERT_TRUE(install && getRoot && version);
    EXPECT_EQ(version(), 800u);
    // A null key path is refused with -1.
    EXPECT_EQ(install(nullptr, TRUE), -1);
    // Installing writes a subkey named My FTP Locations under the given path in
    // HKEY_LOCAL_MACHINE, which the reads below open.
    ASSERT_EQ(install(L"Software\\Fresh\\Modules", TRUE), 0);
    const std::wstring key = L"Software\\Fresh\\Modules\\My FTP Locations";
    HKEY opened;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);
    DWORD value = 0, bytes = sizeof(value);
    EXPECT_EQ(RegQueryValueExW(opened, L"PidlTypeMask", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &bytes), 0);
    EXPECT_EQ(value, 48u);
    bytes = sizeof(value);
    EXPECT_EQ(RegQueryValueExW(opened, L"Active", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &bytes), 0);
    EXPECT_EQ(value, 1u);
    // Passing null buffers only asks whether the value exists.
    EXPECT_NE(RegQueryValueExW(opened, L"DetailedViewOnly", nullptr, nullptr, nullptr, nullptr), 0) << "not written";
    wchar_t library[MAX_PATH];
    bytes = sizeof(library);
    EXPECT_EQ(RegQueryValueExW(opened, L"Library", nullptr, nullptr, reinterpret_cast<BYTE*>(library), &bytes), 0);
    // Library holds the extension's own full path. It is compared without regard to case.
    EXPECT_EQ(_wcsicmp(library, FakePath(L"VFtpShell.dll").c_str()), 0);
    RegCloseKey(opened);
    // Uninstalling removes the whole subkey. A second uninstall finds nothing to remove and
    // returns -1.
    EXPECT_EQ(install(L"Software\\Fresh\\Modules", FALSE), 0);
    EXPECT_FALSE(registry.KeyExists(key.c_str()));
    EXPECT_EQ(install(L"Software\\Fresh\\Modules", FALSE), -1) << "uninstalling twice";

    PIDL root = nullptr;
    // The root is still handed out after uninstalling, so registration does not gate it.
    ASSERT_EQ(getRoot(&root), 0);
    EXPECT_EQ(root->kind & kKindTypeMask, kKindFtp);
    // The root's handler is released and its memory freed before FreeLibrary, because the
    // handler's code lives in the module.
    root->handler->Release();
    free(root);
    FreeLibrary(module);
}

} // namespace
