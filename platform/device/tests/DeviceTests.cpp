// The device root mapping and the file-call wrappers.
#include "device/Device.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testing_support::TempDevice;
using testing_support::TestRegistry;

namespace {

// Collects every name of a pattern, and its attributes when asked, until DevFindNext fails. It
// returns an empty list when DevFindFirst finds nothing, and the UniqueDevFind closes the search.
std::vector<std::wstring> List(const wchar_t* pattern, std::vector<uint32_t>* attributes = nullptr) {
    std::vector<std::wstring> names;
    CeFindData data;
    const platform::UniqueDevFind find(platform::DevFindFirst(pattern, &data));
    if (!find) return names;
    do {
        names.push_back(data.name);
        if (attributes) attributes->push_back(data.attributes);
    } while (platform::DevFindNext(find.Get(), &data));
    return names;
}

TEST(DeviceRoot, MapsRootedPathsAndPassesOthersUnchanged) {
    TempDevice device;
    std::wstring host;
    // "\" maps to the root with a trailing separator and a nested path is appended to the root.
    // Drive, UNC and relative paths come back unchanged.
    const struct {
        const wchar_t* path;
        std::wstring expected;
    } cases[] = {{L"\\", device.Root() + L"\\"},
                 {L"\\My Documents\\a.txt", device.Root() + L"\\My Documents\\a.txt"},
                 {L"C:\\elsewhere\\x", L"C:\\elsewhere\\x"},
                 {L"\\\\server\\share\\x", L"\\\\server\\share\\x"},
                 {L"relative\\x", L"relative\\x"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::MapDevicePath(c.path, &host)) << testing_support::Narrow(c.path);
        EXPECT_EQ(host, c.expected);
    }
}

TEST(DeviceRoot, APathCannotClimbOutOfTheDevice) {
    TempDevice device;
    std::wstring host;
    // Every path with a ".." component is refused, even "\a\..\", which would stay inside the
    // root.
    for (const wchar_t* path : {L"\\..", L"\\..\\outside", L"\\a\\..\\..\\b", L"\\a\\..\\"}) {
        SetLastError(0);
        EXPECT_FALSE(platform::MapDevicePath(path, &host)) << testing_support::Narrow(path);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));
    }
    EXPECT_TRUE(platform::MapDevicePath(L"\\a..b\\..c", &host)) << "dots inside names are names";
}

TEST(DeviceRoot, LongDevicePathsStillReachTheirFiles) {
    TempDevice device;
    std::wstring path;
    while (path.size() < 240) path += L"\\" + std::wstring(20, L'n');
    device.MakeFolder(path);
    const std::wstring file = path + L"\\f.txt";
    ASSERT_LE(file.size(), 259u);
    ASSERT_TRUE(platform::UniqueFile(platform::DevCreateFile(file.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0)));
    EXPECT_NE(platform::DevGetAttributes(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(platform::DevDeleteFile(file.c_str()));
}

TEST(DeviceRoot, TheEnvironmentOverridesTheSetting) {
    TestRegistry registry;
    // The registry value carries a trailing backslash, which DeviceRoot trims.
    registry.SetString(L"Software\\Vendra\\Device", L"Root", L"C:\\from-registry\\");
    wchar_t saved[MAX_PATH];
    // The current value is saved and cleared so the registry setting is seen. At the end it is
    // restored, or removed when there was none.
    const DWORD length = GetEnvironmentVariableW(L"VSHELL_DEVICE_ROOT", saved, MAX_PATH);
    SetEnvironmentVariableW(L"VSHELL_DEVICE_ROOT", nullptr);
    EXPECT_EQ(platform::DeviceRoot(), L"C:\\from-registry");
    SetEnvironmentVariableW(L"VSHELL_DEVICE_ROOT", L"C:\\from-environment");
    EXPECT_EQ(platform::DeviceRoot(), L"C:\\from-environment");
    SetEnvironmentVariableW(L"VSHELL_DEVICE_ROOT", length ? saved : nullptr);
}

TEST(Find, ListsWithoutDotEntriesAndInTheDeviceLayout) {
    TempDevice device;
    device.WriteFile(L"\\a.txt", "12345");
    device.MakeFolder(L"\\folder");
    std::vector<std::wstring> names = List(L"\\*");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.txt", L"folder"}));
    // The new folder holds only "." and "..", which DevFindFirst skips. So the search fails and
    // List returns nothing.
    EXPECT_TRUE(List(L"\\folder\\*").empty()) << "an empty folder lists nothing, not . and ..";

    CeFindData data;
    const platform::UniqueDevFind find(platform::DevFindFirst(L"\\a.txt", &data));
    ASSERT_TRUE(find);
    EXPECT_EQ(data.sizeLow, 5u);
    EXPECT_EQ(data.oid, 0u);
    // No host-only bit survives into the device record.
    EXPECT_EQ(data.attributes & (kAttrInRom | kAttrRomModule | kAttrTemporary), 0u);
    // A name without wildcards matches one entry, so there is no next.
    EXPECT_FALSE(platform::DevFindNext(find.Get(), &data));
}

TEST(Find, TheFirstEntryOfAPatternOrTheErrorOfNone) {
    TempDevice device;
    device.WriteFile(L"\\only.txt", "123");
    CeFindData data;
    ASSERT_TRUE(platform::DevFindFirstEntry(L"\\*.txt", &data));
    EXPECT_STREQ(data.name, L"only.txt");
    EXPECT_EQ(data.sizeLow, 3u);
    SetLastError(0);
    EXPECT_FALSE(platform::DevFindFirstEntry(L"\\*.bin", &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Exists, TellsFilesFromFoldersAndLeavesTheErrorOfWhatIsMissing) {
    TestRegistry registry;
    TempDevice device;
    device.WriteFile(L"\\a.txt", "x");
    device.MakeFolder(L"\\folder");
    device.MakeFolder(L"\\Storage Card");
    // The last case climbs with "..", so MapDevicePath refuses it and all three checks are false.
    // "\" counts as a folder.
    const struct {
        const wchar_t* path;
        bool any, folder, file;
    } cases[] = {{L"\\a.txt", true, false, true},      {L"\\folder", true, true, false},
                 {L"\\Storage Card", true, true, false}, {L"\\", true, true, false},
                 {L"\\missing", false, false, false},    {L"\\folder\\..\\a.txt", false, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DevPathExists(c.path), c.any) << testing_support::Narrow(c.path);
        EXPECT_EQ(platform::DevFolderExists(c.path), c.folder) << testing_support::Narrow(c.path);
        EXPECT_EQ(platform::DevFileExists(c.path), c.file) << testing_support::Narrow(c.path);
    }
    // The last error comes from GetFileAttributesW on the host path.
    SetLastError(0);
    EXPECT_FALSE(platform::DevFileExists(L"\\missing"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(StorageCards, FoldersOfTheRootNamedInTheSettingCarryTheTemporaryBit) {
    TestRegistry registry;
    TempDevice device;
    device.MakeFolder(L"\\Storage Card");
    device.MakeFolder(L"\\SD2");
    device.MakeFolder(L"\\Documents\\Storage Card");
    device.WriteFile(L"\\Card2", "a file with a card's name");

    // With no setting, only "Storage Card" in the root carries the temporary bit. Its nested
    // namesake and the other entries do not.
    std::vector<uint32_t> attributes;
    std::vector<std::wstring> names = List(L"\\*", &attributes);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ((attributes[i] & kAttrTemporary) != 0, names[i] == L"Storage Card") << testing_support::Narrow(names[i]);

    // Now the setting names "sd2" and "Card2". SD2 matches regardless of case, and Card2 is a
    // file, which never gets the bit. "Storage Card" is no longer a card.
    registry.SetMultiString(L"Software\\Vendra\\Device", L"StorageCards", {L"sd2", L"Card2"});
    attributes.clear();
    names = List(L"\\*", &attributes);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ((attributes[i] & kAttrTemporary) != 0, names[i] == L"SD2") << testing_support::Narrow(names[i]);

    EXPECT_NE(platform::DevGetAttributes(L"\\SD2") & kAttrTemporary, 0u);
    EXPECT_EQ(platform::DevGetAttributes(L"\\Storage Card") & kAttrTemporary, 0u);
    std::vector<uint32_t> nested;
    List(L"\\Documents\\*", &nested);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0] & kAttrTemporary, 0u) << "only folders of the device root are cards";
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(platform::DevGetAttributesEx(L"\\SD2", &data));
    EXPECT_NE(data.dwFileAttributes & kAttrTemporary, 0u);
}

TEST(Wrappers, CreateMoveCopyAndRemoveThroughTheRoot) {
    TempDevice device;
    ASSERT_TRUE(platform::DevCreateFolder(L"\\new"));
    device.WriteFile(L"\\new\\a.txt", "content");
    // The second copy fails because failIfExists is TRUE and b.txt now exists.
    EXPECT_TRUE(platform::DevCopyFile(L"\\new\\a.txt", L"\\new\\b.txt", TRUE));
    EXPECT_FALSE(platform::DevCopyFile(L"\\new\\a.txt", L"\\new\\b.txt", TRUE));
    EXPECT_TRUE(platform::DevMoveFile(L"\\new\\b.txt", L"\\c.txt"));
    EXPECT_EQ(device.ReadFile(L"\\c.txt"), "content");
    EXPECT_TRUE(platform::DevSetAttributes(L"\\c.txt", FILE_ATTRIBUTE_READONLY));
    // A read-only file cannot be deleted until its attribute is cleared.
    EXPECT_FALSE(platform::DevDeleteFile(L"\\c.txt"));
    EXPECT_TRUE(platform::DevSetAttributes(L"\\c.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(platform::DevDeleteFile(L"\\c.txt"));
    // A folder that still holds a file cannot be removed.
    EXPECT_FALSE(platform::DevRemoveFolder(L"\\new"));
    EXPECT_TRUE(platform::DevDeleteFile(L"\\new\\a.txt"));
    EXPECT_TRUE(platform::DevRemoveFolder(L"\\new"));
    ULARGE_INTEGER available, total, free;
    EXPECT_TRUE(platform::DevFreeSpace(L"\\", &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
}

} // namespace
