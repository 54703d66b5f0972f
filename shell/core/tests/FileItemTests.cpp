// File items: construction, classification, names and offsets, full paths.
#include "ArchiveProxy.h"
#include "FileItems.h"
#include "NetworkFolder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace shell;

namespace {

// Unlike Items in the handler tests, this owner skips null results and passes all 64 bits of the
// size into the find data.
struct ItemOwner {
    std::vector<PIDL> items;
    ~ItemOwner() {
        for (auto it = items.rbegin(); it != items.rend(); ++it) FreeItem(*it);
    }
    PIDL Make(const wchar_t* text, PIDL parent = nullptr, uint32_t attributes = 0, uint64_t size = 0,
              bool absolute = false) {
        CeFindData data = {};
        data.attributes = attributes;
        data.sizeHigh = static_cast<uint32_t>(size >> 32);
        data.sizeLow = static_cast<uint32_t>(size);
        FileItemOptions options;
        options.find = &data;
        options.parent = parent;
        options.absolute = absolute;
        PIDL item = CreateFileItem(text, options);
        if (item) items.push_back(item);
        return item;
    }
};

struct NameCase {
    const wchar_t* name;
    uint32_t attributes;
    int extOffset;
    int nameOffset;
};

class FileItemNames : public testing::TestWithParam<NameCase> {};

// extOffset is the index of the last dot, or 0 when there is none; a leading dot, as in
// ".profile", does not count. nameOffset is the index just after the last backslash: "\\My
// Documents\\" is 1+12+1=14 characters long.
TEST_P(FileItemNames, GiveTheirOffsets) {
    const NameCase c = GetParam();
    ItemOwner owner;
    PIDL item = owner.Make(c.name, nullptr, c.attributes);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(AsFileItem(item)->extOffset, c.extOffset);
    EXPECT_EQ(AsFileItem(item)->nameOffset, c.nameOffset);
    // The record size depends only on the stored name's length.
    EXPECT_EQ(item->cb, FileItemRecordSize(wcslen(c.name)));
}

INSTANTIATE_TEST_SUITE_P(Table, FileItemNames,
                         testing::Values(NameCase{L"readme", 0x20, 0, 0}, NameCase{L"a.b.txt", 0x20, 3, 0},
                                         NameCase{L"dir.d", 0x10, 0, 0}, NameCase{L".profile", 0x20, 0, 0},
                                         NameCase{L"\\My Documents\\a.txt", 0x20, 15, 14},
                                         NameCase{L"\\dir.x\\noext", 0x20, 0, 7},
                                         NameCase{L"\\top.txt", 0x20, 4, 1}));

TEST(FileItem, TakesTimeSizeAndAttributesFromTheFindData) {
    ItemOwner owner;
    // 5<<30 does not fit in 32 bits, so the stored size saturates. The high bits of 0xF0000021 are
    // dropped, leaving 0x21.
    PIDL big = owner.Make(L"movie.avi", nullptr, 0xF0000021, 5ull << 30);
    EXPECT_EQ(AsFileItem(big)->size, 0xFFFFFFFFu) << "5 GB does not fit in 32 bits";
    EXPECT_EQ(big->attributes, 0x21u) << "the library's flag bits are never taken from the platform";
    EXPECT_EQ(big->icon, -1);
    EXPECT_EQ(big->kind, kKindFileSystem);
    EXPECT_EQ(AsFileItem(owner.Make(L"small", nullptr, 0x20, 4095))->size, 4095u);
}

TEST(FileItem, ClassifiesRootsCardsAndNetworkItems) {
    ItemOwner owner;
    // The absolute root "\\" becomes a directory even though the find data gave attributes 0.
    PIDL root = owner.Make(L"\\", nullptr, 0, 0, true);
    EXPECT_EQ(root->kind, kKindAbsolute | kKindFileSystem | kKindDeviceRoot);
    EXPECT_EQ(root->attributes, kAttrDirectory);

    // The network folder's name loses its first character here and is upper-cased. The item made
    // from it under the root is still recognized as the network folder, so the match ignores case.
    const std::wstring network = common::NetworkFolderName() + 1;
    std::wstring shouted = network;
    for (auto& c : shouted) c = towupper(c);
    PIDL folder = owner.Make(shouted.c_str(), root, kAttrTemporary);
    EXPECT_EQ(folder->kind & kKindExactMask, kKindFileSystem | kKindNetworkFolder);
    EXPECT_NE(folder->attributes & kAttrDirectory, 0u);
    // The stored name keeps the caller's first character, and every later character comes from the
    // library's own spelling.
    EXPECT_EQ(AsFileItem(folder)->name[0], shouted[0]) << "the first character keeps its case";
    EXPECT_STREQ(AsFileItem(folder)->name + 1, std::wstring(network.begin() + 1, network.end()).c_str());

    // A child of the network folder becomes a network entry and a directory even with attributes
    // 0.
    PIDL entry = owner.Make(L"server", folder, 0);
    EXPECT_EQ(entry->kind & kKindExactMask, kKindFileSystem | kKindNetworkEntry);
    EXPECT_NE(entry->attributes & kAttrDirectory, 0u);

    PIDL card = owner.Make(L"Storage Card", root, kAttrDirectory | kAttrTemporary);
    EXPECT_EQ(card->kind & kKindSubtypeMask, 0);

    // A network root made through options.networkRoot gets a different handler from ordinary
    // file-system items.
    FileItemOptions options;
    options.networkRoot = true;
    options.absolute = true;
    PIDL networkRoot = CreateFileItem(common::NetworkFolderName(), options);
    owner.items.push_back(networkRoot);
    EXPECT_EQ(networkRoot->kind & kKindExactMask, kKindFileSystem | kKindNetworkRoot);
    EXPECT_NE(networkRoot->handler, root->handler);
}

// Puts the proxy back as the library's load left it, once the test's registry and device are gone.
struct ProxyReset {
    ~ProxyReset() { TheArchiveProxy()->Initialize(GetModuleHandleW(nullptr)); }
};

class ArchiveRecognition : public testing::Test {
protected:
    // Members are destroyed in reverse order, so reset, declared first, re-initializes the proxy
    // only after the device and the registry are gone.
    ProxyReset reset;
    testing_support::TestRegistry registry;
    testing_support::TempDevice device;
};

// The library file must exist on the device for any file to be marked as an archive.
TEST_F(ArchiveRecognition, MarksArchivesOnlyWhileTheModuleFileExists) {
    device.WriteFile(L"\\VZipShell.dll", "not really a library");
    registry.SetString(L"Software\\Vendra\\Explorer\\Modules\\ZIPShell", L"Library", L"\\VZipShell.dll");
    TheArchiveProxy()->Initialize(GetModuleHandleW(nullptr));
    ASSERT_TRUE(TheArchiveProxy()->LibraryExists());

    ItemOwner owner;
    // Extensions are matched without case. "zip" and ".zip" are not marked, since neither has an
    // extension after a name, and a folder named folder.zip is not marked either.
    for (const wchar_t* name : {L"archive.ZIP", L"a.Rar", L"b.r07", L"d.zipx"}) {
        PIDL item = owner.Make(name, nullptr, 0x20);
        EXPECT_NE(item->attributes & kItemArchive, 0u) << testing_support::Narrow(name);
        EXPECT_EQ(item->handler, TheArchiveProxy());
    }
    for (const wchar_t* name : {L"c.r7x", L"e.7z", L"f.zi", L"zip", L".zip"}) {
        PIDL item = owner.Make(name, nullptr, 0x20);
        EXPECT_EQ(item->attributes & kItemArchive, 0u) << testing_support::Narrow(name);
    }
    EXPECT_EQ(owner.Make(L"folder.zip", nullptr, kAttrDirectory)->attributes & kItemArchive, 0u);

    // Once the proxy is disabled, a file that was marked before is left unmarked.
    TheArchiveProxy()->Disable();
    EXPECT_EQ(owner.Make(L"archive.zip", nullptr, 0x20)->attributes & kItemArchive, 0u);
}

// When the registered library is missing, the path falls back to VZipShell.dll in the program's
// folder. That path is compared without case, and LibraryExists follows whether that file is
// present.
TEST_F(ArchiveRecognition, AMissingLibraryFallsBackToTheFileBesideTheShell) {
    registry.SetString(L"Software\\Vendra\\Explorer\\Modules\\ZIPShell", L"Library", L"\\gone\\VZipShell.dll");
    TheArchiveProxy()->Initialize(GetModuleHandleW(nullptr));
    const std::wstring expected = testing_support::ProgramFolder() + L"\\VZipShell.dll";
    EXPECT_EQ(_wcsicmp(TheArchiveProxy()->LibraryPath(), expected.c_str()), 0);
    EXPECT_EQ(TheArchiveProxy()->LibraryExists(), GetFileAttributesW(expected.c_str()) != INVALID_FILE_ATTRIBUTES);
}

// ---- Full paths ----

std::wstring PathOf(PIDL item, size_t size = 2049) {
    // The returned length must equal the length of the string written into the buffer.
    std::vector<wchar_t> buffer(size, L'#');
    size_t length = FullPathOf(item, buffer.data(), size);
    std::wstring path(buffer.data());
    EXPECT_EQ(length, path.size());
    return path;
}

// A child of an absolute item joins onto that item's stored path. A stored name that already
// begins with "\\" is not given a second separator.
TEST(FullPath, JoinsNamesUnderTheDeviceRoot) {
    ItemOwner owner;
    PIDL root = owner.Make(L"\\", nullptr, 0, 0, true);
    EXPECT_EQ(PathOf(root), L"\\");
    PIDL windows = owner.Make(L"Windows", root, kAttrDirectory);
    EXPECT_EQ(PathOf(windows), L"\\Windows");
    PIDL file = owner.Make(L"a.txt", windows, 0x20);
    EXPECT_EQ(PathOf(file), L"\\Windows\\a.txt");
    PIDL absolute = owner.Make(L"\\My Documents", nullptr, kAttrDirectory, 0, true);
    PIDL child = owner.Make(L"b.txt", absolute, 0x20);
    EXPECT_EQ(PathOf(child), L"\\My Documents\\b.txt");
    PIDL stored = owner.Make(L"\\already", root, kAttrDirectory);
    EXPECT_EQ(PathOf(stored), L"\\already") << "a name that begins with \\ gets no second separator";
}

// Both chains are 40 levels deep: the first below the device root, the second below an absolute
// "\\base".
TEST(FullPath, FortyLevelsDeepComposeAsInOneGo) {
    ItemOwner owner;
    PIDL at = owner.Make(L"\\", nullptr, 0, 0, true);
    std::wstring expected;
    for (int level = 0; level < 40; ++level) {
        std::wstring name = L"d" + std::to_wstring(level);
        at = owner.Make(name.c_str(), at, kAttrDirectory);
        expected += L"\\" + name;
    }
    EXPECT_EQ(PathOf(at), expected);
    // Without the root at the top, 40 levels still compose the same way.
    PIDL top = owner.Make(L"\\base", nullptr, kAttrDirectory, 0, true);
    at = top;
    expected = L"\\base";
    for (int level = 0; level < 40; ++level) {
        at = owner.Make(L"x", at, kAttrDirectory);
        expected += L"\\x";
    }
    EXPECT_EQ(PathOf(at), expected);
}

// "\\dir\\file.txt" is 13 characters, so 14 fits exactly and 13 is one too short. The root needs
// 2, so a buffer of 1 gives the empty string there as well.
TEST(FullPath, APathThatDoesNotFitGivesTheEmptyStringForEveryKindOfItem) {
    ItemOwner owner;
    PIDL root = owner.Make(L"\\", nullptr, 0, 0, true);
    PIDL relative = owner.Make(L"file.txt", owner.Make(L"dir", root, kAttrDirectory), 0x20);
    PIDL absolute = owner.Make(L"\\dir\\file.txt", nullptr, 0x20, 0, true);
    for (PIDL item : {relative, absolute}) {
        const size_t needed = wcslen(L"\\dir\\file.txt") + 1;
        EXPECT_EQ(PathOf(item, needed), L"\\dir\\file.txt");
        EXPECT_EQ(PathOf(item, needed - 1), L"") << "one character short";
        EXPECT_EQ(PathOf(item, 1), L"");
    }
    EXPECT_EQ(PathOf(root, 1), L"");
}

// a and b point at each other, and the path comes back empty instead of being built forever.
TEST(FullPath, ABrokenParentChainEndsWithTheEmptyString) {
    ItemOwner owner;
    PIDL a = owner.Make(L"a", nullptr, kAttrDirectory);
    PIDL b = owner.Make(L"b", a, kAttrDirectory);
    a->parent = b; // a cycle
    EXPECT_EQ(PathOf(b), L"");
    // The cycle is undone before ItemOwner frees the two items.
    a->parent = nullptr;
}

} // namespace
