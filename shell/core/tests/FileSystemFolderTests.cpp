// The file-system folder against a temporary device: enumeration masks, patterns, callbacks, icon
// tables, counting, and the transfer slots.
#include "FileItems.h"
#include "FileSystemColumns.h"
#include "FileSystemHandler.h"
#include "PidlArray.h"
#include "KnownFolders.h"
#include "TestSupport.h"
#include "NetworkFolder.h"
#include "Wildcard.h"
#include "WriteTemporary.h"
#include "device/Device.h"
#include "threads/Processes.h"
#include "handles/Ref.h"
#include "screen/Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace shell;
using testing_support::TempDevice;

namespace {

// Each test gets a fresh temporary device, a PidlArray built with 16384 and no owner, and a folder
// from the file-system handler. TearDown expects the fixture to hold the last reference to that
// folder, so a test that keeps an extra reference fails there.
class Device : public testing::Test {
  protected:
    void SetUp() override {
        array = new PidlArray(16384, nullptr);
        ASSERT_EQ(TheFileSystemHandler()->CreateFolder(nullptr, &folder), 0);
    }
    void TearDown() override {
        // The folder is released before the array and the owned items, so it is gone before the
        // items it may point at are freed.
        if (folder) {
            EXPECT_EQ(folder->Release(), 0u);
        }
        array->Release();
        for (PIDL item : owned)
            FreeItem(item);
    }
    // Builds an absolute item for a device path, with find data carrying only the given attributes
    // (a directory by default). The item goes into owned, so TearDown frees it and callers must
    // not.
    PIDL Absolute(const wchar_t* path, uint32_t attributes = kAttrDirectory) {
        CeFindData data{};
        data.attributes = attributes;
        FileItemOptions options;
        options.find = &data;
        options.absolute = true;
        PIDL item = CreateFileItem(path, options);
        owned.push_back(item);
        return item;
    }
    // Runs one enumeration over a single item and returns the names sorted, so expectations do not
    // depend on the order the folder yields them. When begin is given it receives BeginEnum's
    // result; a negative result returns an empty list without calling Next or EndEnum.
    std::vector<std::wstring> List(PIDL item, uint32_t flags, const void* filter = nullptr,
                                   void* user = nullptr, HRESULT* begin = nullptr) {
        // The array is shared by every enumeration in a test, so items from an earlier listing are
        // dropped first.
        array->Clear();
        std::vector<std::wstring> names;
        const HRESULT result = folder->BeginEnum(flags, 1, &item, array, filter, user);
        if (begin) *begin = result;
        if (result < 0) return names;
        PIDL child;
        while (folder->Next(&child) == 0)
            names.push_back(AsFileItem(child)->name);
        folder->EndEnum();
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDevice device;
    PidlArray* array = nullptr;
    ShellFolder* folder = nullptr;
    std::vector<PIDL> owned;
};

// One row of the mask table: a label printed on failure, the flags passed to BeginEnum, and the
// names expected after sorting.
struct MaskCase {
    const char* name;
    uint32_t flags;
    std::vector<std::wstring> expected;
};

class EnumerationMasks : public Device, public testing::WithParamInterface<MaskCase> {};

// Each file or folder carries one attribute kind, so each row of the table shows which mask bit
// admits it.
TEST_P(EnumerationMasks, FilterByAttributes) {
    device.WriteFile(L"\\d\\plain.txt", "p");
    device.WriteFile(L"\\d\\hidden.txt", "h");
    device.WriteFile(L"\\d\\system.txt", "s");
    device.WriteFile(L"\\d\\readonly.txt", "r");
    device.WriteFile(L"\\d\\driver.DLL", "d");
    // The hidden ~Recycled folder appears in no row, not even under 0xFFFF, so the listing never
    // shows a bin folder.
    device.WriteFile(L"\\d\\~Recycled\\x.txt", "x");
    device.MakeFolder(L"\\d\\folder");
    device.MakeFolder(L"\\d\\hiddenfolder");
    SetFileAttributesW(device.Host(L"\\d\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(device.Host(L"\\d\\system.txt").c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesW(device.Host(L"\\d\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(device.Host(L"\\d\\hiddenfolder").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    SetFileAttributesW(device.Host(L"\\d\\~Recycled").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    const MaskCase c = GetParam();
    EXPECT_EQ(List(Absolute(L"\\d"), c.flags), c.expected) << c.name;
    // The read-only bit is cleared again so the file has plain attributes when the temporary
    // device is removed.
    SetFileAttributesW(device.Host(L"\\d\\readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// From the rows, 0x1 gives folders, 0x2 files, 0x4 adds hidden, 0x8 system and 0x20 read-only. For
// example, 0xB is 0x8|0x2|0x1 and adds both system.txt and driver.DLL, so a .DLL file is listed
// only when system items are asked for.
INSTANTIATE_TEST_SUITE_P(
    Table, EnumerationMasks,
    testing::Values(MaskCase{"files and folders", 0x3, {L"folder", L"plain.txt"}},
                    MaskCase{"with read-only", 0x23, {L"folder", L"plain.txt", L"readonly.txt"}},
                    MaskCase{"with hidden", 0x7, {L"folder", L"hidden.txt", L"hiddenfolder", L"plain.txt"}},
                    MaskCase{"with system", 0xB, {L"driver.DLL", L"folder", L"plain.txt", L"system.txt"}},
                    MaskCase{"folders only", 0x1, {L"folder"}}, MaskCase{"files only", 0x2, {L"plain.txt"}},
                    MaskCase{"everything",
                             0xFFFF,
                             {L"driver.DLL", L"folder", L"hidden.txt", L"hiddenfolder", L"plain.txt",
                              L"readonly.txt", L"system.txt"}}));

// With files requested, ".." comes first. It is marked exactly kItemParentEntry|kAttrDirectory,
// and its parent pointer is the listed item itself.
TEST_F(Device, TheParentEntryComesFirstOnlyWithFiles) {
    device.WriteFile(L"\\d\\a.txt", "a");
    PIDL d = Absolute(L"\\d");
    array->Clear();
    ASSERT_EQ(folder->BeginEnum(0x3 | kEnumParentEntry, 1, &d, array, nullptr, nullptr), 0);
    PIDL first = nullptr;
    ASSERT_EQ(folder->Next(&first), 0);
    EXPECT_STREQ(AsFileItem(first)->name, L"..");
    EXPECT_EQ(first->attributes, kItemParentEntry | kAttrDirectory);
    EXPECT_EQ(first->parent, d);
    folder->EndEnum();
    // \d holds only a.txt, so folders-only with the parent flag would list nothing but "..". The
    // empty result shows that no parent entry is made.
    EXPECT_EQ(List(d, 0x1 | kEnumParentEntry), std::vector<std::wstring>{})
        << "no parent entry for folders only";
}

TEST_F(Device, PatternsMatchWithoutChangingTheCallersList) {
    for (const wchar_t* name : {L"Report.TXT", L"abc.doc", L"axc", L"b.txt.bak", L"notes.text"})
        device.WriteFile(std::wstring(L"\\p\\") + name, "x");
    // The pattern list is a run of null-terminated patterns ending with an extra null.
    const wchar_t patterns[] = L"*.TXT\0a?c*\0";
    // The copy includes both terminators, so any write into the caller's buffer, even one that
    // only splits the list, shows up in the comparison.
    std::wstring before(patterns, sizeof(patterns) / sizeof(wchar_t));
    EXPECT_EQ(List(Absolute(L"\\p"), 0x3 | kEnumPatterns, patterns),
              (std::vector<std::wstring>{L"Report.TXT", L"abc.doc", L"axc"}));
    EXPECT_EQ(std::wstring(patterns, sizeof(patterns) / sizeof(wchar_t)), before)
        << "the list stays as given";
}

// Records the folder path of every call. It returns -1 for names starting with c, 0 for b and 1
// otherwise; only a and b exist here, so the result {a} shows that 1 keeps an entry and 0 drops
// it.
int StopAtC(const wchar_t* folder, const CeFindData* match, void* user) {
    static_cast<std::vector<std::wstring>*>(user)->push_back(folder);
    if (match->name[0] == L'c') return -1;
    return match->name[0] == L'b' ? 0 : 1;
}

TEST_F(Device, AFilterCallbackSkipsOrStops) {
    device.WriteFile(L"\\f\\a", "");
    device.WriteFile(L"\\f\\b", "");
    std::vector<std::wstring> folders;
    const std::vector<std::wstring> names =
        List(Absolute(L"\\f"), 0x3 | kEnumCallback, reinterpret_cast<void*>(StopAtC), &folders);
    EXPECT_EQ(names, std::vector<std::wstring>{L"a"});
    ASSERT_FALSE(folders.empty());
    // The folder handed to the callback ends with a separator.
    EXPECT_EQ(folders[0], L"\\f\\");
}

// With an icon table, folders-only also lists a file whose extension has a row. The row "jpg"
// matches photo.JPG case-insensitively, while note.txt has no row and stays out.
TEST_F(Device, FoldersOnlyListsArchivesAndTabledExtensionsToo) {
    device.WriteFile(L"\\t\\note.txt", "");
    device.WriteFile(L"\\t\\photo.JPG", "");
    device.MakeFolder(L"\\t\\sub");
    ExtensionIcon table[2] = {};
    table[0].icon = LoadIconW(nullptr, IDI_APPLICATION);
    table[0].imageIndex = 17;
    wcscpy(table[0].extension, L"jpg");
    // The second row of the table is left zeroed.
    EXPECT_EQ(List(Absolute(L"\\t"), 0x1 | kEnumIconTable, table),
              (std::vector<std::wstring>{L"photo.JPG", L"sub"}));
    array->Clear();
    PIDL t = Absolute(L"\\t");
    // A second enumeration with files included checks that only the tabled file is marked.
    ASSERT_EQ(folder->BeginEnum(0x3 | kEnumIconTable, 1, &t, array, table, nullptr), 0);
    PIDL item;
    while (folder->Next(&item) == 0) {
        const bool hit = wcscmp(AsFileItem(item)->name, L"photo.JPG") == 0;
        // Only the tabled file gets kItemIconFromTable and kKindNoSubfolders, and its icon is the
        // row's imageIndex of 17.
        EXPECT_EQ((item->attributes & kItemIconFromTable) != 0, hit);
        EXPECT_EQ((item->kind & kKindNoSubfolders) != 0, hit);
        if (hit) {
            EXPECT_EQ(item->icon, 17);
        }
    }
}

TEST_F(Device, AbsoluteItemsCarryTheirFullPath) {
    device.WriteFile(L"\\abs\\x.txt", "");
    array->Clear();
    PIDL root = Absolute(L"\\");
    // Children of the root get a single leading separator, "\abs" and not a doubled one.
    EXPECT_EQ(List(root, 0x1 | kEnumAbsolute), std::vector<std::wstring>{L"\\abs"});
    EXPECT_EQ(List(Absolute(L"\\abs"), 0x3 | kEnumAbsolute), std::vector<std::wstring>{L"\\abs\\x.txt"});
}

// The 301-character path must fail rather than be cut back to a shorter path such as the root.
TEST_F(Device, AnOverlongPathFailsInsteadOfListingTheRoot) {
    device.WriteFile(L"\\root-file.txt", "");
    const std::wstring tooLong = L"\\" + std::wstring(300, L'x');
    HRESULT result = 0;
    EXPECT_TRUE(List(Absolute(tooLong.c_str()), 0x3, nullptr, nullptr, &result).empty());
    // Enumeration reports the error wrapped as an HRESULT, while OpenWrite and Delete below return
    // the bare code.
    EXPECT_EQ(result, HRESULT_FROM_WIN32(kErrNameTooLong));
    ShellStream* stream = nullptr;
    CeFindData data{};
    EXPECT_EQ(folder->OpenWrite(Absolute(tooLong.c_str()), L"a.txt", &data, &stream), kErrNameTooLong);
    // A null name deletes the item itself. root-file.txt surviving shows that the failing path
    // never reached the root.
    EXPECT_EQ(folder->Delete(Absolute(tooLong.c_str()), nullptr), kErrNameTooLong);
    EXPECT_TRUE(device.Exists(L"\\root-file.txt"));
}

// A recursive count walks into subfolders: 3 files of 3, 2 and 1 bytes give a count of 3 and 6
// bytes.
TEST_F(Device, CountItemsPutsASubfolderBeforeItsFile) {
    device.WriteFile(L"\\c\\a.txt", "aaa");
    device.WriteFile(L"\\c\\b.txt", "bb");
    device.WriteFile(L"\\c\\sub\\c.txt", "c");
    PIDL c = Absolute(L"\\c");
    array->Clear();
    ASSERT_EQ(folder->BeginEnum(0x3 | kEnumRecursiveCount, 1, &c, array, nullptr, nullptr), 0);
    uint32_t count = 0;
    uint64_t bytes = 0;
    ASSERT_EQ(folder->CountItems(&count, &bytes), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(bytes, 6u);
    std::vector<std::wstring> order;
    // The array holds five entries: the listed folder, its two files, the subfolder, then the
    // subfolder's file. A folder is placed before its contents.
    for (int i = 0; i < array->Count(); ++i) {
        wchar_t path[MAX_PATH];
        FullPathOf(array->At(i), path, MAX_PATH);
        order.push_back(path);
    }
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], L"\\c");
    EXPECT_EQ(order[3], L"\\c\\sub");
    EXPECT_EQ(order[4], L"\\c\\sub\\c.txt");
}

// ---- Transfers

std::string ReadAll(ShellStream* stream) {
    std::string data;
    char buffer[4096];
    // Reads 4096-byte chunks until Read returns 0; a zero is taken as the end, with no separate
    // check for an error.
    while (uint32_t got = stream->Read(buffer, sizeof(buffer)))
        data.append(buffer, got);
    return data;
}

// OpenWrite into the root writes "\top.txt" with one separator. FinishWrite takes ownership of the
// stream, nulls the caller's pointer, and applies the source's attributes and times.
TEST_F(Device, WritesIntoTheRootWithOneSeparatorAndRefusesPathNames) {
    PIDL root = Absolute(L"\\");
    CeFindData data{};
    ShellStream* stream = nullptr;
    ASSERT_EQ(folder->OpenWrite(root, L"top.txt", &data, &stream), 0u);
    EXPECT_EQ(stream->Write("hello", 5), 5u);
    CeFindData source{};
    // The directory, temporary and archive bits in the source do not reach the file; only
    // read-only does, as checked below.
    source.attributes = kAttrReadOnly | kAttrDirectory | kAttrTemporary | kItemArchive;
    SYSTEMTIME st = {2010, 5, 0, 6, 7, 8, 9, 0};
    SystemTimeToFileTime(&st, &source.lastWriteTime);
    source.creationTime = source.lastAccessTime = source.lastWriteTime;
    ASSERT_EQ(folder->FinishWrite(&stream, &source), 0u);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(device.ReadFile(L"\\top.txt"), "hello");
    WIN32_FILE_ATTRIBUTE_DATA written;
    ASSERT_TRUE(GetFileAttributesExW(device.Host(L"\\top.txt").c_str(), GetFileExInfoStandard, &written));
    // The platform reports every plain file with the archive bit.
    EXPECT_EQ(written.dwFileAttributes & ~FILE_ATTRIBUTE_ARCHIVE, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))
        << "only file attribute bits";
    // The last-write time is copied exactly from the source.
    EXPECT_EQ(CompareFileTime(&written.ftLastWriteTime, &source.lastWriteTime), 0);
    // Read-only is cleared so later writes and the device's removal are not refused.
    SetFileAttributesW(device.Host(L"\\top.txt").c_str(), FILE_ATTRIBUTE_NORMAL);

    // Names from other namespaces: paths, and devices that Win32 would open whatever the extension
    // and with trailing blanks dropped.
    // A relative path of plain names is a name too (the engine writes a tree's files so); anything
    // that could climb out, start at a root or hide an empty part is not.
    for (const wchar_t* bad :
         {L"..", L".", L"", L"a/b", L"c:x", L"tab\tname", L"..\\escape", L"a\\..\\b", L"\\lead", L"trail\\",
          L"a\\\\b", L"con .txt", L"sub\\COM1 .log", L"nul.txt", L"trail."}) {
        // Every name is refused with kErrInvalidName by all three calls, and the stream stays
        // null. "con .txt" and "sub\COM1 .log" are device names once the blank and extension are
        // ignored, and "trail." would lose its dot.
        EXPECT_EQ(folder->OpenWrite(root, bad, &data, &stream), kErrInvalidName)
            << testing_support::Narrow(bad);
        EXPECT_EQ(folder->CreateFolder(root, bad), kErrInvalidName) << testing_support::Narrow(bad);
        EXPECT_EQ(folder->Delete(root, bad), kErrInvalidName) << testing_support::Narrow(bad);
        EXPECT_EQ(stream, nullptr);
    }
}

// An existing target that matches case-insensitively (OLD.txt against old.txt) gives kErrExists,
// and the find data is filled from it: 11 is the length of "old content".
TEST_F(Device, AnExistingTargetIsReportedUnlessTheOverwriteIsConfirmed) {
    device.WriteFile(L"\\w\\old.txt", "old content");
    PIDL w = Absolute(L"\\w");
    CeFindData data{};
    ShellStream* stream = nullptr;
    EXPECT_EQ(folder->OpenWrite(w, L"OLD.txt", &data, &stream), kErrExists);
    EXPECT_EQ(data.sizeLow, 11u) << "the find data describes the existing file";
    EXPECT_EQ(stream, nullptr);
    // kAttrInRom in the find data passed back marks the overwrite as confirmed, so the second
    // OpenWrite succeeds on the same name.
    data.attributes = kAttrInRom;
    ASSERT_EQ(folder->OpenWrite(w, L"old.txt", &data, &stream), 0u);
    stream->Write("new", 3);
    EXPECT_EQ(folder->CloseStream(&stream, kCloseCommit), 0u);
    EXPECT_EQ(device.ReadFile(L"\\w\\old.txt"), "new");

    // Opening into a folder path that does not exist creates each missing folder on the way.
    ASSERT_EQ(folder->OpenWrite(Absolute(L"\\w\\made\\deeper"), L"f.txt", &data, &stream), 0u)
        << "missing folders along the path are made";
    folder->CloseStream(&stream, kCloseCommit);
    EXPECT_TRUE(device.Exists(L"\\w\\made\\deeper\\f.txt"));
}

// The file is opened for writing with read and write sharing, so the read open must share with a
// writer. 70000 bytes needs more than one 4096-byte read in ReadAll.
TEST_F(Device, ReadsDescribeTheSourceAndShareWithAWriter) {
    device.WriteFile(L"\\r\\data.bin", std::string(70000, 'z'));
    PIDL item = Absolute(L"\\r\\data.bin", kAttrArchive);
    platform::UniqueFile writer(CreateFileW(device.Host(L"\\r\\data.bin").c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                            nullptr));
    ASSERT_TRUE(writer);
    CeFindData data{};
    ShellStream* stream = nullptr;
    ASSERT_EQ(folder->OpenRead(item, &data, &stream), 0u);
    // The writer is closed only after OpenRead has succeeded, so the sharing was in force when the
    // source was opened.
    writer.Reset();
    EXPECT_EQ(data.sizeLow, 70000u);
    // The find data names the file only, without its folder.
    EXPECT_STREQ(data.name, L"data.bin");
    EXPECT_EQ(ReadAll(stream).size(), 70000u);
    EXPECT_EQ(stream->Seek(5), 5);
    EXPECT_EQ(stream->Tell(), 5);
    // A negative seek returns -1, records kErrInvalidParameter in the stream, and leaves nothing
    // else to check.
    EXPECT_EQ(stream->Seek(-1), -1);
    EXPECT_EQ(stream->GetLastError(), kErrInvalidParameter);
    folder->CloseStream(&stream, kCloseCommit);
    // A missing source returns the plain Win32 code, not an HRESULT.
    EXPECT_EQ(folder->OpenRead(Absolute(L"\\r\\missing", kAttrArchive), &data, &stream),
              static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
}

// Delete removes a read-only file and an empty folder. A missing name gives ERROR_FILE_NOT_FOUND,
// a second CreateFolder gives ERROR_ALREADY_EXISTS, and a non-empty folder is refused with its
// contents left.
TEST_F(Device, DeletesReadOnlyFilesAndEmptyFolders) {
    device.WriteFile(L"\\x\\ro.txt", "r");
    SetFileAttributesW(device.Host(L"\\x\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    device.MakeFolder(L"\\x\\empty");
    PIDL x = Absolute(L"\\x");
    EXPECT_EQ(folder->Delete(x, L"ro.txt"), 0u);
    EXPECT_FALSE(device.Exists(L"\\x\\ro.txt"));
    EXPECT_EQ(folder->Delete(x, L"empty"), 0u);
    EXPECT_EQ(folder->Delete(x, L"missing.txt"), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(folder->CreateFolder(x, L"new"), 0u);
    EXPECT_EQ(folder->CreateFolder(x, L"new"), static_cast<uint32_t>(ERROR_ALREADY_EXISTS));
    device.WriteFile(L"\\x\\new\\inside.txt", "i");
    EXPECT_NE(folder->Delete(x, L"new"), 0u) << "a folder with contents stays";
    EXPECT_TRUE(device.Exists(L"\\x\\new\\inside.txt"));
}

// ---- Network root and recycle bin

TEST_F(Device, TheNetworkRootListsItsFoldersAndTheRegisteredDrives) {
    // The test registry holds the registered drives. The network root lists the folders under
    // \Network and the registered names, but not files such as notes.txt.
    testing_support::TestRegistry registry;
    device.MakeFolder(L"\\Network\\server1");
    device.WriteFile(L"\\Network\\notes.txt", "not a drive");
    // SERVER1 matches the server1 folder case-insensitively, so it is listed once. The result is
    // unsorted: the folder comes first, then the drive that has no folder.
    registry.SetString(L"Software\\Vendra\\Shell\\NetDrives", L"SERVER1", L"\\\\server1\\share");
    registry.SetString(L"Software\\Vendra\\Shell\\NetDrives", L"backup", L"\\\\nas\\backup");
    PIDL root = MakeSpecialFolderItem(nullptr, kFolderNetwork);
    ASSERT_NE(root, nullptr);
    owned.push_back(root);
    platform::Ref<ShellFolder> network;
    ASSERT_EQ(root->handler->CreateFolder(nullptr, network.Put()), 0);
    array->Clear();
    ASSERT_EQ(network->BeginEnum(0x3, 1, &root, array, nullptr, nullptr), 0);
    std::vector<std::wstring> names;
    PIDL item;
    while (network->Next(&item) == 0) {
        names.push_back(AsFileItem(item)->name);
        // Each entry's kind, within kKindExactMask, is exactly a file-system network entry, and
        // its parent is the root item.
        EXPECT_EQ(item->kind & kKindExactMask, kKindFileSystem | kKindNetworkEntry);
        EXPECT_EQ(item->parent, root);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"server1", L"backup"}));
}

// The bin item is marked as having no subfolders. A folders-only enumeration of it fails, and
// listing files gives the full paths of each bin's files, skipping the ~Recycle.rrb index.
TEST_F(Device, TheRecycleBinListsTheFilesOfEveryBin) {
    testing_support::TestRegistry registry;
    device.WriteFile(L"\\~Recycled\\a.txt", "a");
    device.WriteFile(L"\\~Recycled\\~Recycle.rrb", "index");
    device.WriteFile(L"\\Storage Card\\~Recycled\\b.txt", "b");
    PIDL bin = MakeSpecialFolderItem(nullptr, kFolderRecycleBin);
    ASSERT_NE(bin, nullptr);
    owned.push_back(bin);
    EXPECT_EQ(bin->kind & (kKindRecycleBin | kKindNoSubfolders), kKindRecycleBin | kKindNoSubfolders);
    platform::Ref<ShellFolder> recycle;
    ASSERT_EQ(bin->handler->CreateFolder(nullptr, recycle.Put()), 0);
    array->Clear();
    EXPECT_LT(recycle->BeginEnum(0x1, 1, &bin, array, nullptr, nullptr), 0) << "the bins hold files only";
    ASSERT_EQ(recycle->BeginEnum(0x3, 1, &bin, array, nullptr, nullptr), 0);
    std::vector<std::wstring> names;
    PIDL item;
    while (recycle->Next(&item) == 0) {
        names.push_back(AsFileItem(item)->name);
        // Every listed file carries kItemInRecycleBin.
        EXPECT_NE(item->attributes & kItemInRecycleBin, 0u);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"\\~Recycled\\a.txt", L"\\Storage Card\\~Recycled\\b.txt"}));
}

// ---- Columns and patterns

TEST(Columns, ShowTheirTitlesAndScaleWithTheScreen) {
    // Each column reports its title, its kind in iOrder and its alignment; the name and extension
    // columns are left-aligned. Widths are checked at four portrait widths, with heights of 4/3 of
    // the width.
    ColumnProvider* columns = TheFileSystemColumns();
    const wchar_t* const titles[] = {L"名称", L"大小", L"日期", L"属性", L""};
    const uint32_t kinds[] = {kShowDisplayName, kShowSize, kShowDate, kShowAttributes, kShowExtension};
    int narrow[5] = {};
    for (int screen : {240, 320, 480, 640}) {
        platform::SetScreenOverride(screen, screen * 4 / 3);
        int fixed = 0;
        for (int i = 0; i < 5; ++i) {
            wchar_t text[64] = L"#";
            LVCOLUMNW column{};
            column.mask = kColumnWidth | kColumnFormat | kColumnKind | kColumnText;
            column.pszText = text;
            column.cchTextMax = 64;
            ASSERT_EQ(columns->GetColumn(i, &column), 0);
            EXPECT_STREQ(text, titles[i]) << i;
            EXPECT_EQ(static_cast<uint32_t>(column.iOrder), kinds[i]) << i;
            EXPECT_EQ(column.fmt, i == 0 || i == 4 ? LVCFMT_LEFT : LVCFMT_RIGHT) << i;
            // The 240 pass runs first and records the base widths that later screens are compared
            // against.
            if (screen == 240) narrow[i] = column.cx;
            // Whole multiples of the portrait width: 320 is no wider than 240 for the columns.
            EXPECT_EQ(column.cx, i == 0 ? -1 : narrow[i] * (screen / 240)) << screen << " column " << i;
            if (i > 0) fixed += column.cx;
        }
        // The fixed columns together must stay under three quarters of the width, leaving the rest
        // for the name.
        EXPECT_LT(fixed, screen * 3 / 4) << "the name keeps room at " << screen;
    }
    // The override is reset so later tests see the real screen.
    platform::SetScreenOverride(0, 0);
    EXPECT_GT(narrow[1], 0);
    LVCOLUMNW column{};
    column.mask = kColumnKind;
    // Index 5 is past the last column: GetColumn fails with E_FAIL and GetSortText returns -1.
    EXPECT_EQ(columns->GetColumn(5, &column), E_FAIL);
    wchar_t text[64];
    EXPECT_EQ(columns->GetSortText(5, text, 1), -1);
    const struct {
        int index;
        int shortForm;
        const wchar_t* expected;
    } sorts[] = {{0, 1, L"按名称"}, {4, 1, L"按类型"}, {1, 0, L"按大小排列"}, {3, 0, L"按属性排列"}};
    for (const auto& sort : sorts) {
        ASSERT_EQ(columns->GetSortText(sort.index, text, sort.shortForm), 0);
        EXPECT_STREQ(text, sort.expected);
    }
}

// One matching case: a pattern, a name, and whether the whole name should match.
struct PatternCase {
    const wchar_t* pattern;
    const wchar_t* name;
    bool matches;
};

class Patterns : public testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, Match) {
    const PatternCase c = GetParam();
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches)
        << testing_support::Narrow(c.pattern) << " ~ " << testing_support::Narrow(c.name);
}

// Matching ignores case. A star may match nothing, so "*" and the empty pattern match an empty
// name, while ? needs exactly one character and "?*" fails on an empty name. "*ab*ab" against
// "aab" must fail, because both "ab" parts cannot be placed.
INSTANTIATE_TEST_SUITE_P(
    Table, Patterns,
    testing::Values(PatternCase{L"*.txt", L"A.TXT", true}, PatternCase{L"*.txt", L"a.txt.bak", false},
                    PatternCase{L"a?c", L"abc", true}, PatternCase{L"a?c", L"ac", false},
                    PatternCase{L"**b", L"aab", true}, PatternCase{L"*", L"", true},
                    PatternCase{L"", L"", true}, PatternCase{L"", L"x", false},
                    PatternCase{L"a*b*c", L"axxbyyc", true}, PatternCase{L"a*b*c", L"axxbyy", false},
                    PatternCase{L"*.t?t", L"x.tXt", true}, PatternCase{L"*a", L"a", true},
                    PatternCase{L"?*", L"", false}, PatternCase{L"*ab*ab", L"abab", true},
                    PatternCase{L"*ab*ab", L"aab", false}));

} // namespace

namespace {

// Counting the network root expands each drive folder rather than the drive list. s1 holds two
// files of 5 and 1 bytes, giving 2 and 6.
TEST_F(Device, CountItemsExpandsTheNetworkRootsAndTheBinsFolders) {
    testing_support::TestRegistry registry;
    device.WriteFile(L"\\Network\\s1\\file.txt", "12345");
    device.WriteFile(L"\\Network\\s1\\inner\\deep.txt", "1");
    PIDL root = MakeSpecialFolderItem(nullptr, kFolderNetwork);
    owned.push_back(root);
    platform::Ref<ShellFolder> network;
    ASSERT_EQ(root->handler->CreateFolder(nullptr, network.Put()), 0);
    array->Clear();
    ASSERT_EQ(network->BeginEnum(0x3 | kEnumRecursiveCount, 1, &root, array, nullptr, nullptr), 0);
    uint32_t count = 0;
    uint64_t bytes = 0;
    ASSERT_EQ(network->CountItems(&count, &bytes), 0);
    EXPECT_EQ(count, 2u) << "the files inside the drive, not the drive list again";
    EXPECT_EQ(bytes, 6u);
    // The network folder is released before the bin's folder is made, so the fixture's folder
    // count at TearDown is unaffected.
    network.Reset();

    // The bin's name is a title, not a path: its files are those of every bin, the index excepted.
    device.WriteFile(L"\\~Recycled\\a.txt", "aa");
    device.WriteFile(L"\\~Recycled\\~Recycle.rrb", "index");
    device.WriteFile(L"\\Storage Card\\~Recycled\\b.txt", "bbb");
    PIDL bin = MakeSpecialFolderItem(nullptr, kFolderRecycleBin);
    owned.push_back(bin);
    platform::Ref<ShellFolder> recycle;
    ASSERT_EQ(bin->handler->CreateFolder(nullptr, recycle.Put()), 0);
    array->Clear();
    // The bin count is 2 files and 2+3=5 bytes, the index excluded. The array holds the bin item
    // first, then each file under its full path.
    ASSERT_EQ(recycle->BeginEnum(0x3 | kEnumRecursiveCount, 1, &bin, array, nullptr, nullptr), 0);
    count = 0;
    bytes = 0;
    ASSERT_EQ(recycle->CountItems(&count, &bytes), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bytes, 5u);
    ASSERT_EQ(array->Count(), 3);
    EXPECT_EQ(array->At(0)->kind & kKindRecycleBin, kKindRecycleBin);
    EXPECT_STREQ(AsFileItem(array->At(1))->name, L"\\~Recycled\\a.txt");
    EXPECT_STREQ(AsFileItem(array->At(2))->name, L"\\Storage Card\\~Recycled\\b.txt");
}

TEST_F(Device, CountItemsFailsWhenASubfolderCannotBeListed) {
    // A folder whose own path fits but whose search pattern does not.
    std::wstring deep = L"\\c";
    ASSERT_TRUE(platform::DevCreateFolder(deep.c_str()));
    while (deep.size() < 258) {
        deep += L"\\" + std::wstring(std::min<size_t>(30, 257 - deep.size()), L'd');
        ASSERT_TRUE(platform::DevCreateFolder(deep.c_str())) << deep.size();
    }
    ASSERT_EQ(deep.size(), 258u);
    PIDL c = Absolute(L"\\c");
    array->Clear();
    ASSERT_EQ(folder->BeginEnum(0x3 | kEnumRecursiveCount, 1, &c, array, nullptr, nullptr), 0);
    uint32_t count = 0;
    // The count must fail with the wrapped name-too-long error rather than leave that folder's
    // files out of the work list.
    EXPECT_EQ(folder->CountItems(&count, nullptr), HRESULT_FROM_WIN32(kErrNameTooLong))
        << "a work list without that folder's files would make a copy report success";
}

// Renaming an absolute item keeps its folder in the stored name. nameOffset is where the bare name
// starts: 6, just past "\docs\".
TEST_F(Device, RenamingAnAbsoluteItemKeepsItsFolder) {
    device.WriteFile(L"\\docs\\a.txt", "a");
    PIDL docs = Absolute(L"\\docs");
    array->Clear();
    ASSERT_EQ(folder->BeginEnum(0x3 | kEnumAbsolute, 1, &docs, array, nullptr, nullptr), 0);
    PIDL item = nullptr;
    ASSERT_EQ(folder->Next(&item), 0);
    PIDL renamed = array->RenameItem(0, L"a much longer name.txt");
    ASSERT_NE(renamed, nullptr);
    EXPECT_STREQ(AsFileItem(renamed)->name, L"\\docs\\a much longer name.txt");
    EXPECT_STREQ(AsFileItem(renamed)->name + AsFileItem(renamed)->nameOffset, L"a much longer name.txt");
}

// Neither the root itself (null name) nor a top-level volume folder can be deleted; both give
// ERROR_ACCESS_DENIED, and the folder stays.
TEST_F(Device, TheVolumesThemselvesCannotBeDeleted) {
    device.MakeFolder(L"\\Storage Card");
    PIDL root = Absolute(L"\\");
    EXPECT_EQ(folder->Delete(root, nullptr), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(folder->Delete(root, L"Storage Card"), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(device.Exists(L"\\Storage Card"));
}

TEST_F(Device, FinishWriteReportsAStepThatFailsAndKeepsTheOldTarget) {
    PIDL root = Absolute(L"\\");
    device.WriteFile(L"\\times.txt", "old");
    CeFindData data{};
    data.attributes = kAttrInRom; // confirmed overwrite
    ShellStream* stream = nullptr;
    ASSERT_EQ(folder->OpenWrite(root, L"times.txt", &data, &stream), 0u);
    stream->Write("abc", 3);
    // A time the platform refuses: the copy is not finished, whatever the other steps did.
    CeFindData source{};
    source.attributes = kAttrReadOnly;
    // A high part of 0x80000000 is a time the platform refuses, so FinishWrite fails with
    // ERROR_INVALID_PARAMETER but still nulls the stream.
    source.lastWriteTime = FILETIME{0, 0x80000000};
    EXPECT_EQ(folder->FinishWrite(&stream, &source), static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(stream, nullptr);
    // The old content stays, read-only is not applied, and the temporary file is removed, so the
    // folder holds only times.txt.
    EXPECT_EQ(device.ReadFile(L"\\times.txt"), "old");
    EXPECT_EQ(GetFileAttributesW(device.Host(L"\\times.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u)
        << "nothing after the failed step";
    EXPECT_EQ(device.List(L"\\"), (std::vector<std::wstring>{L"times.txt"})) << "no temporary file stays";
}

TEST_F(Device, AListingRemovesWhatTheWritesOfEndedProcessesLeftAndShowsNoWriteInProgress) {
    platform::ProcessIdentity self;
    ASSERT_TRUE(platform::ThisProcess(&self));
    wchar_t live[32], ended[32], reused[32];
    // Write temporaries are named ~vw, then eight hex digits of pid, eight of folded start time,
    // four of counter, then .tmp. live names this process; ended names a pid with no process;
    // reused pairs this pid with a different start time.
    swprintf(live, 32, L"~vw%08X%08X0001.tmp", self.pid, platform::FoldStartTime(self.started));
    swprintf(ended, 32, L"~vw%08X%08X0002.tmp", 0x7FFFFFF0u, 1u); // no such pid
    swprintf(reused, 32, L"~vw%08X%08X0003.tmp", self.pid,
             platform::FoldStartTime(self.started) ^ 1); // pid reused
    for (const wchar_t* name : std::initializer_list<const wchar_t*>{live, ended, reused, L"~vw1234ABCD.tmp",
                                                                     L"~vwnotes.tmp", L"a.txt"})
        device.WriteFile(std::wstring(L"\\in\\") + name, "x");
    // Names that are not exactly a write's stay: an older form whose owner cannot be told, a user's.
    const std::vector<std::wstring> shown{L"a.txt", L"~vw1234ABCD.tmp", L"~vwnotes.tmp"};
    // Both masks must hide live and must not show the swept names. On disk, ended and reused are
    // removed, while live and the names not in the exact form remain.
    for (const uint32_t flags : {kEnumFiles, kEnumFiles | kEnumHidden}) {
        EXPECT_EQ(List(Absolute(L"\\in"), flags), shown);
        EXPECT_EQ(device.List(L"\\in"),
                  (std::vector<std::wstring>{L"a.txt", live, L"~vw1234ABCD.tmp", L"~vwnotes.tmp"}));
    }
    // On a share, another computer's writer is no process of this one: nothing there is swept.
    const std::wstring share = std::wstring(common::NetworkFolderName()) + L"\\share";
    device.WriteFile(share + L"\\" + ended, "x");
    EXPECT_EQ(List(Absolute(share.c_str()), kEnumFiles | kEnumHidden), std::vector<std::wstring>{});
    EXPECT_EQ(device.List(share), std::vector<std::wstring>{ended});
}

// The full temporary name is 27 characters and a short one 15. The loop adds "\deepN" while
// folder+1+15 stays within 248, then pads with x until folder+1+15 is exactly 259, so only the
// short name fits.
TEST_F(Device, AFileInTheDeepestFoldersIsStillReplacedWhole) {
    // A folder whose path leaves room for the short temporary name only.
    std::wstring folderPath;
    for (int i = 0; folderPath.size() + 1 + 15 <= 259 - 11; ++i)
        folderPath += L"\\deep" + std::to_wstring(i % 10);
    while (folderPath.size() + 1 + 15 < 259)
        folderPath += L"x";
    ASSERT_GT(folderPath.size() + 1 + 27, 259u);
    device.WriteFile(folderPath + L"\\a.txt", "old");
    PIDL where = Absolute(folderPath.c_str());
    CeFindData data{};
    data.attributes = kAttrInRom; // confirmed overwrite
    ShellStream* stream = nullptr;
    ASSERT_EQ(folder->OpenWrite(where, L"a.txt", &data, &stream), 0u);
    stream->Write("new", 3);
    // Before FinishWrite the old file is untouched; afterward it holds the new content and no
    // temporary remains.
    EXPECT_EQ(device.ReadFile(folderPath + L"\\a.txt"), "old") << "kept until the new one is whole";
    EXPECT_EQ(folder->FinishWrite(&stream, nullptr), 0u);
    EXPECT_EQ(device.ReadFile(folderPath + L"\\a.txt"), "new");
    EXPECT_EQ(device.List(folderPath), std::vector<std::wstring>{L"a.txt"});
}

// While a write is open, the root holds just its temporary, whose parsed pid is this process. It
// is not a leftover, and enumeration, even with hidden items, shows no item for it.
TEST_F(Device, AWriteGoesThroughATemporaryNameOfThisProcess) {
    PIDL root = Absolute(L"\\");
    CeFindData data{};
    ShellStream* stream = nullptr;
    ASSERT_EQ(folder->OpenWrite(root, L"new.txt", &data, &stream), 0u);
    stream->Write("abc", 3);
    const std::vector<std::wstring> during = device.List(L"\\");
    ASSERT_EQ(during.size(), 1u);
    uint32_t pid = 0, folded = 0;
    EXPECT_TRUE(ParseWriteTemporaryName(during[0].c_str(), &pid, &folded))
        << testing_support::Narrow(during[0]);
    EXPECT_EQ(pid, GetCurrentProcessId());
    EXPECT_FALSE(IsLeftoverWriteTemporary(during[0].c_str()));
    EXPECT_EQ(List(root, kEnumFiles | kEnumHidden), std::vector<std::wstring>{})
        << "a write in progress is no item";
    EXPECT_EQ(folder->FinishWrite(&stream, nullptr), 0u);
    EXPECT_EQ(device.ReadFile(L"\\new.txt"), "abc");
}

// Sixteen stars against 250 characters must finish within a second, so the matcher cannot
// backtrack through every way of placing the stars. The first pattern fails because the name has
// no b.
TEST(Patterns, ManyStarsStayFast) {
    const std::wstring name(250, L'a');
    const DWORD start = GetTickCount();
    EXPECT_FALSE(MatchesPattern(L"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", name.c_str()));
    EXPECT_TRUE(MatchesPattern(L"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a", name.c_str()));
    EXPECT_LT(GetTickCount() - start, 1000u);
}

// Eighty levels of 30-character names below \base make a path of over 2400 characters.
// MakeAbsolute returns E_FAIL and writes null to its output.
TEST_F(Device, MakeAbsoluteFailsWhenThePathDoesNotFit) {
    PIDL at = Absolute(L"\\base");
    for (int level = 0; level < 80; ++level) {
        CeFindData data{};
        data.attributes = kAttrDirectory;
        FileItemOptions options;
        options.find = &data;
        options.parent = at;
        at = CreateFileItem(std::wstring(30, L'x').c_str(), options);
        owned.push_back(at);
    }
    // Starting from a nonzero pointer value shows that the null was written by MakeAbsolute.
    PIDL absolute = reinterpret_cast<PIDL>(1);
    EXPECT_EQ(at->handler->MakeAbsolute(at, &absolute), E_FAIL);
    EXPECT_EQ(absolute, nullptr);
}

} // namespace
