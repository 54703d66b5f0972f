// File items under the item-handler operations: display names, icons, comparisons, attributes.
#include "ArchiveProxy.h"
#include "FileItems.h"
#include "FileSystemHandler.h"
#include "KnownFolders.h"
#include "vshell/UiObjects.h"
#include "TestSupport.h"
#include "handles/UniqueHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace shell;

namespace {

// Owns every item a test makes, so a test needs no FreeItem calls of its own.
struct Items {
    std::vector<PIDL> owned;
    ~Items() {
        // Items are freed in reverse order of making, so each item made under a parent is freed
        // before that parent.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it) FreeItem(*it);
    }
    // The find data carries only the attributes and the low 32 bits of the size; every other field
    // stays zero.
    PIDL Make(const wchar_t* name, uint32_t attributes, uint32_t size = 0, PIDL parent = nullptr,
              bool absolute = false) {
        CeFindData data = {};
        data.attributes = attributes;
        data.sizeLow = size;
        FileItemOptions options;
        options.find = &data;
        options.parent = parent;
        options.absolute = absolute;
        PIDL item = CreateFileItem(name, options);
        owned.push_back(item);
        return item;
    }
};

// The buffer is one longer than the size passed and prefilled with '#', so writing past the
// allowed size would show in the result. The check requires any non-null return to be the caller's
// buffer.
std::wstring Show(PIDL item, uint32_t kind, uint32_t size = 260) {
    std::vector<wchar_t> buffer(size + 1, L'#');
    const wchar_t* text = item->handler->GetDisplayName(item, kind, buffer.data(), size);
    EXPECT_EQ(text, text ? buffer.data() : nullptr);
    return buffer.data();
}

struct DisplayCase {
    const wchar_t* name;
    uint32_t attributes;
    uint32_t size;
    uint32_t kind;
    const wchar_t* expected;
};

class DisplayNames : public testing::TestWithParam<DisplayCase> {};

// Each case is made under the device root and a "My Documents" folder, so the path kinds 9 and 16
// have something to join.
TEST_P(DisplayNames, AreFormattedPerKind) {
    const DisplayCase c = GetParam();
    Items items;
    PIDL root = items.Make(L"\\", 0, 0, nullptr, true);
    PIDL folder = items.Make(L"My Documents", kAttrDirectory, 0, root);
    PIDL item = items.Make(c.name, c.attributes, c.size, folder);
    EXPECT_EQ(Show(item, c.kind), c.expected);
}

// Kind 2 drops only the last extension of a file (a.b.txt gives a.b) and leaves a dotted folder
// name whole. Kind 6 gives an empty string for a name without an extension. The size kind divides
// by 1024 and truncates: 10239999/1024 is 9999.99, so it shows 9999K. At 10240000 the count
// reaches 10000K and switches to M: 10000/1024 is 9.77, so it shows 9M. A folder shows no size,
// and an unknown kind (99) gives an empty string.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayNames,
    testing::Values(DisplayCase{L"a.b.txt", 0x20, 0, 1, L"a.b.txt"}, DisplayCase{L"a.b.txt", 0x20, 0, 2, L"a.b"},
                    DisplayCase{L"noext", 0x20, 0, 2, L"noext"}, DisplayCase{L"dir.x", 0x10, 0, 2, L"dir.x"},
                    DisplayCase{L"a.b.txt", 0x20, 0, 7, L"a.b.txt"}, DisplayCase{L"a.b.txt", 0x20, 0, 6, L"txt"},
                    DisplayCase{L"a.b.txt", 0x20, 0, 17, L"txt"}, DisplayCase{L"noext", 0x20, 0, 6, L""},
                    DisplayCase{L"f", 0x20, 1023, 3, L"1023B"}, DisplayCase{L"f", 0x20, 1024, 3, L"1K"},
                    DisplayCase{L"f", 0x20, 10239999, 3, L"9999K"}, DisplayCase{L"f", 0x20, 10240000, 3, L"9M"},
                    DisplayCase{L"d", 0x10, 5000, 3, L""}, DisplayCase{L"f", 0x27, 0, 5, L"AHRS"},
                    DisplayCase{L"f", 0x2000, 0, 5, L"M"}, DisplayCase{L"f", 0x20, 0, 9, L"\\My Documents"},
                    DisplayCase{L"f.txt", 0x20, 0, 16, L"\\My Documents\\f.txt"},
                    DisplayCase{L"f", 0x20, 0, 99, L""}));

// With no buffer, the pointer forms point into the item's own record. Kind 1 gives the whole
// stored name, kind 7 the part after the last backslash, and kind 6 the extension. Kind 18 gives
// the address of the record's size field, and kind 3, which has to format a size, gives null.
TEST(DisplayName, PointerFormsPointIntoTheItem) {
    Items items;
    PIDL file = items.Make(L"\\dir\\name.ext", 0x20, 77, nullptr, true);
    ItemHandler* handler = file->handler;
    EXPECT_STREQ(handler->GetDisplayName(file, 1, nullptr, 0), L"\\dir\\name.ext");
    EXPECT_STREQ(handler->GetDisplayName(file, 7, nullptr, 0), L"name.ext");
    EXPECT_STREQ(handler->GetDisplayName(file, 6, nullptr, 0), L"ext");
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(handler->GetDisplayName(file, 18, nullptr, 0)), 77u);
    EXPECT_EQ(handler->GetDisplayName(file, 3, nullptr, 0), nullptr);
    EXPECT_EQ(handler->GetDisplayName(file, 18, nullptr, 0) ,
              reinterpret_cast<const wchar_t*>(&AsFileItem(file)->size));
}

// With a size of 4, each kind may use at most three characters plus the terminator, and buffer[4]
// must still hold the '#' filler.
TEST(DisplayName, NeverWritesPastTheCallersBuffer) {
    Items items;
    PIDL file = items.Make(L"\\dir\\name.ext", 0x20, 0, nullptr, true);
    for (uint32_t kind : {1u, 2u, 6u, 7u, 9u, 16u}) {
        wchar_t buffer[8];
        for (auto& c : buffer) c = L'#';
        file->handler->GetDisplayName(file, kind, buffer, 4);
        EXPECT_EQ(buffer[4], L'#') << kind;
        EXPECT_LT(wcslen(buffer), 4u) << kind;
    }
}

// Flag 2 picks the standard icon and flag 4 the open one. A root-level directory marked
// kAttrTemporary and named Storage Card gets the storage-card icon. With flags 0 the call still
// returns 0 but reports icon -1.
TEST(Icons, StandardCodesFollowTheKindAndAttributes) {
    Items items;
    PIDL root = items.Make(L"\\", 0, 0, nullptr, true);
    PIDL folder = items.Make(L"dir", kAttrDirectory, 0, root);
    PIDL card = items.Make(L"Storage Card", kAttrDirectory | kAttrTemporary, 0, root);
    const struct {
        PIDL item;
        uint32_t flags;
        int32_t expected;
    } cases[] = {{root, 2, kIconDeviceRoot}, {folder, 2, kIconFolder}, {folder, 4, kIconFolderOpen},
                 {card, 2, kIconStorageCard}, {folder, 0, -1}};
    for (const auto& c : cases) {
        int32_t icon = 0;
        EXPECT_EQ(c.item->handler->GetIcon(c.item, c.flags, &icon), 0);
        EXPECT_EQ(icon, c.expected);
    }
}

TEST(Compare, ParentEntryAndFoldersComeFirstOnlyWithTheFoldersFirstBit) {
    Items items;
    PIDL parent = items.Make(L"..", kAttrDirectory | kItemParentEntry);
    // The flag is set on the record directly, so the test does not depend on which attribute bits
    // CreateFileItem keeps from the find data.
    parent->attributes |= kItemParentEntry;
    PIDL folder = items.Make(L"b", kAttrDirectory);
    PIDL file = items.Make(L"a", 0x20);
    ItemHandler* h = file->handler;
    // With kSortFoldersFirst the order is parent entry, folder, file. Without it the parent entry
    // sorts after the folder, and "b" sorts after "a" by name alone.
    EXPECT_LT(h->CompareItems(kShowFileName | kSortFoldersFirst, parent, folder), 0);
    EXPECT_GT(h->CompareItems(kShowFileName, parent, folder), 0);
    EXPECT_GT(h->CompareItems(kShowFileName | kSortFoldersFirst, folder, parent), 0);
    EXPECT_LT(h->CompareItems(kShowFileName | kSortFoldersFirst, folder, file), 0);
    EXPECT_GT(h->CompareItems(kShowFileName, folder, file), 0);
}

// Sizes 10, 10 and 5: equal sizes fall back to the name, compared without case, so alpha comes
// before Beta.
TEST(Compare, KindsFallBackToTheName) {
    Items items;
    PIDL a = items.Make(L"alpha.TXT", 0x20, 10);
    PIDL b = items.Make(L"Beta.txt", 0x20, 10);
    PIDL c = items.Make(L"gamma", 0x20, 5);
    ItemHandler* h = a->handler;
    EXPECT_LT(h->CompareItems(kShowSize, a, b), 0) << "equal sizes compare by name";
    EXPECT_GT(h->CompareItems(kShowSize, a, c), 0);
    EXPECT_LT(h->CompareItems(kShowExtension, c, a), 0) << "no extension comes first";
    EXPECT_LT(h->CompareItems(kShowExtension, a, b), 0) << "equal extensions compare by name";
    // "alpha.TXT" and "ALPHA.txt" compare equal, because names are compared without case. An
    // unknown kind, such as 42, compares every pair as equal.
    EXPECT_EQ(h->CompareItems(kShowFileName, a, items.Make(L"ALPHA.txt", 0x20)), 0);
    EXPECT_EQ(h->CompareItems(42, a, b), 0);
}

// GetAttributesOf clears each requested flag it does not grant. For the pair, only kCanCopy
// survives; a.txt alone keeps kCanRename and kIsReadOnly but loses kCanRestore.
TEST(Attributes, RenameOnlyForOneItemAndFolderOnlyForFolders) {
    Items items;
    PIDL file = items.Make(L"a.txt", 0x21);
    PIDL other = items.Make(L"b.txt", 0x20);
    PIDL card = items.Make(L"Storage Card", kAttrDirectory | kAttrTemporary);
    PIDL pair[2] = {file, other};
    uint32_t flags = kCanRename | kCanCopy | kIsFolder | kIsReadOnly;
    file->handler->GetAttributesOf(2, pair, &flags);
    EXPECT_EQ(flags, kCanCopy);

    flags = kCanRename | kIsReadOnly | kCanRestore;
    file->handler->GetAttributesOf(1, &file, &flags);
    EXPECT_EQ(flags, kCanRename | kIsReadOnly);

    flags = kCanRename | kCanDelete | kCanMove | kIsRemovable | kIsFolder | kCanCopy;
    card->handler->GetAttributesOf(1, &card, &flags);
    EXPECT_EQ(flags, kIsRemovable | kIsFolder | kCanCopy) << "a storage card cannot be renamed, moved or deleted";
}

// Real folders on a temporary device are needed here, because the subfolder bit is looked up
// rather than taken from the record. The second call reuses flags as the first call left them,
// still kHasSubfolders. "\\without" holds only a file, so it loses the bit.
TEST(Attributes, SubfoldersAreLookedUpForAbsoluteFolders) {
    testing_support::TempDevice device;
    device.MakeFolder(L"\\with\\child");
    device.WriteFile(L"\\without\\file.txt", "x");
    Items items;
    PIDL with = items.Make(L"\\with", kAttrDirectory, 0, nullptr, true);
    PIDL without = items.Make(L"\\without", kAttrDirectory, 0, nullptr, true);
    uint32_t flags = kHasSubfolders;
    with->handler->GetAttributesOf(1, &with, &flags);
    EXPECT_EQ(flags, kHasSubfolders);
    without->handler->GetAttributesOf(1, &without, &flags);
    EXPECT_EQ(flags, 0u);
}

TEST(Names, SetItemNameGrowsAHeapRecordButNeverAPoolRecord) {
    Items items;
    PIDL item = items.Make(L"a", 0x20);
    // The original is taken out of Items' care before renaming. The renamed record is handed back
    // at the end, so Items frees only the renamed record.
    items.owned.pop_back();
    PIDL renamed = nullptr;
    // With kRenameInPool a longer name is refused with -1 and the record keeps its old name.
    EXPECT_EQ(item->handler->SetItemName(item, L"a rather longer name.txt", kRenameInPool, &renamed), -1);
    EXPECT_STREQ(AsFileItem(item)->name, L"a");
    ASSERT_EQ(item->handler->SetItemName(item, L"a rather longer name.txt", 0, &renamed), 0);
    EXPECT_STREQ(AsFileItem(renamed)->name, L"a rather longer name.txt");
    // "a rather longer name" is 20 characters, so the last dot sits at 20, and the whole name is
    // 24 characters long.
    EXPECT_EQ(AsFileItem(renamed)->extOffset, 20);
    EXPECT_EQ(renamed->cb, FileItemRecordSize(24));
    items.owned.push_back(renamed);
}

// The copy's size is fixed by kAbsoluteNameChars rather than by the name's length. The joined path
// "\\dir\\f.txt" puts the name at 1+3+1=5 and its dot at 6. The copy carries the size 9 across and
// has no parent.
TEST(Names, MakeAbsoluteCopiesTheFullPathIntoAFixedRecord) {
    Items items;
    PIDL root = items.Make(L"\\", 0, 0, nullptr, true);
    PIDL dir = items.Make(L"dir", kAttrDirectory, 0, root);
    PIDL file = items.Make(L"f.txt", 0x20, 9, dir);
    PIDL absolute = nullptr;
    ASSERT_EQ(file->handler->MakeAbsolute(file, &absolute), 0);
    items.owned.push_back(absolute);
    EXPECT_EQ(absolute->cb, kFileItemFixed + kAbsoluteNameChars * sizeof(wchar_t));
    EXPECT_EQ(absolute->parent, nullptr);
    EXPECT_EQ(absolute->kind & kKindAbsolute, kKindAbsolute);
    EXPECT_STREQ(AsFileItem(absolute)->name, L"\\dir\\f.txt");
    EXPECT_EQ(AsFileItem(absolute)->nameOffset, 5);
    EXPECT_EQ(AsFileItem(absolute)->extOffset, 6);
    EXPECT_EQ(AsFileItem(absolute)->size, 9u);
}

} // namespace

namespace {

// The titles expected are the built-in Chinese ones, which the test program loads when
// VSHELL_TEST_LANGID is not set. These items are not held by Items, so they are freed by hand at
// the end. Folder number 7 yields no item.
TEST(SpecialItems, RootsShowTheirLocalizedTitles) {
    PIDL device = shell::MakeSpecialFolderItem(nullptr, shell::kFolderDeviceRoot);
    PIDL network = shell::MakeSpecialFolderItem(nullptr, shell::kFolderNetwork);
    PIDL bin = shell::MakeSpecialFolderItem(nullptr, shell::kFolderRecycleBin);
    ASSERT_TRUE(device && network && bin);
    EXPECT_EQ(Show(device, 2), L"我的设备");
    EXPECT_EQ(Show(network, 2), L"我的网络");
    EXPECT_EQ(Show(device, 16), L"\\");
    EXPECT_EQ(Show(bin, 16), L"\\回收站");
    EXPECT_EQ(bin->attributes, kItemInRecycleBin | kAttrDirectory);
    int32_t icon = 0;
    bin->handler->GetIcon(bin, kIconStandard, &icon);
    EXPECT_EQ(icon, kIconRecycleBin);
    network->handler->GetIcon(network, kIconStandard, &icon);
    EXPECT_EQ(icon, kIconNetworkRoot);
    EXPECT_EQ(shell::MakeSpecialFolderItem(nullptr, 7), nullptr);
    for (PIDL item : {device, network, bin}) FreeItem(item);
}

TEST(SpecialItems, AbsoluteCopiesKeepTheirNamespaceAndBorrowNothing) {
    Items items;
    PIDL network = shell::MakeSpecialFolderItem(nullptr, shell::kFolderNetwork);
    PIDL bin = shell::MakeSpecialFolderItem(nullptr, shell::kFolderRecycleBin);
    ASSERT_TRUE(network && bin);
    items.owned.push_back(network);
    items.owned.push_back(bin);
    // An archive file as the archive module leaves it: with its open archive, which the copy must not
    // keep without a reference.
    PIDL folder = items.Make(L"\\docs", kAttrDirectory, 0, nullptr, true);
    PIDL archive = items.Make(L"a.zip", kAttrArchive, 10, folder);
    archive->handler = TheArchiveProxy();
    AsFileItem(archive)->archive = reinterpret_cast<ArchiveObject*>(0x1000);
    // Each absolute copy keeps the original's handler and every kind bit apart from kKindAbsolute,
    // but it does not carry over the archive pointer.
    for (PIDL item : {network, bin, archive}) {
        PIDL absolute = nullptr;
        ASSERT_EQ(item->handler->MakeAbsolute(item, &absolute), 0);
        items.owned.push_back(absolute);
        EXPECT_EQ(absolute->handler, item->handler) << testing_support::Narrow(AsFileItem(item)->name);
        EXPECT_EQ(AsFileItem(absolute)->archive, nullptr);
        EXPECT_EQ(absolute->kind & ~kKindAbsolute, item->kind & ~kKindAbsolute);
    }
    // The last item pushed is the archive's absolute copy, whose name joins the folder's path and
    // the file name.
    EXPECT_STREQ(AsFileItem(items.owned.back())->name, L"\\docs\\a.zip");
}

TEST(Sizes, FilesOf4GiBAndMoreShowAndSortByTheirRealSize) {
    testing_support::TempDevice device;
    // 5<<30 is 5368709120 bytes and shows as 5120M. (6<<30)+7 is 6442450951 bytes and shows as
    // 6144M, and in full under kShowExactSize.
    const std::pair<const wchar_t*, uint64_t> files[] = {{L"\\five.bin", 5ull << 30}, {L"\\six.bin", (6ull << 30) + 7}};
    Items items;
    std::vector<PIDL> made;
    for (const auto& file : files) {
        device.WriteFile(file.first, "");
        {
            const platform::UniqueFile handle(
                CreateFileW(device.Host(file.first).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            LARGE_INTEGER end;
            end.QuadPart = static_cast<LONGLONG>(file.second);
            ASSERT_TRUE(SetFilePointerEx(handle.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(handle.Get()));
        }
        CeFindData data{};
        data.sizeHigh = static_cast<uint32_t>(file.second >> 32);
        data.sizeLow = static_cast<uint32_t>(file.second);
        FileItemOptions options;
        options.find = &data;
        options.absolute = true;
        made.push_back(CreateFileItem(file.first, options));
        items.owned.push_back(made.back());
        // The record's own 32-bit size field saturates at 0xFFFFFFFF, while ItemSize still returns
        // the full 64-bit value. Sorting by size uses that full value.
        EXPECT_EQ(AsFileItem(made.back())->size, 0xFFFFFFFFu) << "the record keeps 32 bits";
        EXPECT_EQ(ItemSize(made.back()), file.second);
    }
    EXPECT_EQ(Show(made[0], kShowSize), L"5120M");
    EXPECT_EQ(Show(made[1], kShowSize), L"6144M");
    EXPECT_EQ(Show(made[1], kShowExactSize), L"6442450951");
    EXPECT_LT(made[0]->handler->CompareItems(kShowSize, made[0], made[1]), 0);
    EXPECT_GT(made[0]->handler->CompareItems(kShowSize, made[1], made[0]), 0);
    PIDL small = items.Make(L"small.txt", kAttrArchive, 3);
    EXPECT_EQ(Show(small, kShowExactSize), L"3");
    EXPECT_EQ(Show(items.Make(L"dir", kAttrDirectory), kShowExactSize), L"") << "folders have no size";
}

TEST(UiObjects, TheFileSystemAnswersColumnsAndNothingItDoesNotKnow) {
    Items items;
    PIDL file = items.Make(L"a.txt", 0x20);
    // The object starts non-null, so the E_NOTIMPL case can show that the call sets it to null.
    void* object = reinterpret_cast<void*>(1);
    GUID id = UiObjectId(kUiColumnProvider);
    ASSERT_EQ(file->handler->GetUIObject(nullptr, 1, &file, &id, nullptr, &object), 0);
    EXPECT_NE(object, nullptr);
    id = UiObjectId(6);
    EXPECT_EQ(file->handler->GetUIObject(nullptr, 1, &file, &id, nullptr, &object), E_NOTIMPL);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(file->handler->Reserved(), E_FAIL);
}

} // namespace
