// The shell library as a host or an extension sees it: through its exports only.
#include "FakeNamespace.h"
#include "TestSupport.h"
#include "handles/Ref.h"
#include "vshell/Exports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::TempDevice;

namespace {

TEST(Exports, AreReachableByTheirExactNames) {
    // GetModuleHandleW does not load the library, so the test relies on the library already being
    // loaded in the test process. GetProcAddress then finds each export only by its exact
    // undecorated name.
    HMODULE shell = GetModuleHandleW(L"VFileShell.dll");
    ASSERT_NE(shell, nullptr);
    for (const char* name : {"VShellGetMalloc", "VShellSetExplicitIcons", "VShellDestroyModule",
                             "VShellCreateFilePidl", "VShellCreateDynPidlArray"})
        EXPECT_NE(GetProcAddress(shell, name), nullptr) << name;
}

TEST(Exports, GetMallocAnswersOneAndTheSameAllocatorEachTime) {
    ShellAllocator* first = nullptr;
    ShellAllocator* second = nullptr;
    // Both calls answer 1 and hand back the same pointer.
    EXPECT_EQ(VShellGetMalloc(&first), 1);
    EXPECT_EQ(VShellGetMalloc(&second), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Blocks of the allocator and of the C runtime heap are interchangeable.
    void* block = first->Alloc(100);
    ASSERT_NE(block, nullptr);
    // The Realloc result replaces the old pointer, and the block is then freed with the C
    // runtime's free. Free must also accept null.
    block = first->Realloc(block, 5000);
    ASSERT_NE(block, nullptr);
    free(block);
    first->Free(nullptr);
}

class CreateFilePidl : public testing::Test {
protected:
    TempDevice device;
};

TEST_F(CreateFilePidl, MakesAnAbsoluteFileItemFromTheFindData) {
    device.WriteFile(L"\\My Documents\\notes.txt", "hello");
    PIDL item = nullptr;
    // The file holds 5 bytes, "hello", which the item's size must show.
    ASSERT_EQ(VShellCreateFilePidl(L"\\My Documents\\notes.txt", &item), 0);
    ASSERT_NE(item, nullptr);
    const FileItem* file = AsFileItem(item);
    EXPECT_EQ(item->kind, kKindAbsolute | kKindFileSystem);
    EXPECT_EQ(item->parent, nullptr);
    EXPECT_EQ(item->icon, -1);
    EXPECT_EQ(file->size, 5u);
    EXPECT_STREQ(file->name, L"\\My Documents\\notes.txt");
    // Both offsets index into the full path: one at the file name, the other at its extension.
    EXPECT_STREQ(file->name + file->nameOffset, L"notes.txt");
    EXPECT_STREQ(file->name + file->extOffset, L".txt");
    // The record size follows from the name's length, here 23 characters for the full path.
    EXPECT_EQ(item->cb, FileItemRecordSize(wcslen(file->name)));
    wchar_t path[MAX_PATH];
    EXPECT_STREQ(item->handler->GetDisplayName(item, 16, path, MAX_PATH), L"\\My Documents\\notes.txt");
    // Cleanup releases the handler and frees the item with free, which relies on the shell's
    // allocator and the C heap being interchangeable.
    item->handler->Release();
    free(item);
}

TEST_F(CreateFilePidl, FailsWithANullItemForWhatDoesNotNameOneExistingItem) {
    device.WriteFile(L"\\a.txt", "x");
    // Each path is missing, holds a wildcard, is empty or climbs above the root. Each must fail
    // with E_FAIL.
    for (const wchar_t* path : {L"\\missing.txt", L"\\*.txt", L"\\a.tx?", L"", L"\\..\\a.txt"}) {
        // The item starts as a non-null sentinel so the check proves the export writes null on
        // failure.
        PIDL item = reinterpret_cast<PIDL>(1);
        EXPECT_EQ(VShellCreateFilePidl(path, &item), E_FAIL) << testing_support::Narrow(path);
        EXPECT_EQ(item, nullptr);
    }
}

TEST_F(CreateFilePidl, MarksStorageCardsAndFolders) {
    device.MakeFolder(L"\\Storage Card");
    PIDL card = nullptr;
    ASSERT_EQ(VShellCreateFilePidl(L"\\Storage Card", &card), 0);
    // A storage card is a folder with the temporary attribute as well, and it gets the
    // storage-card icon.
    EXPECT_EQ(card->attributes & (kAttrDirectory | kAttrTemporary), kAttrDirectory | kAttrTemporary);
    int32_t icon = 0;
    card->handler->GetIcon(card, kIconStandard, &icon);
    EXPECT_EQ(icon, kIconStorageCard);
    free(card);
}

TEST(PidlArrayExport, CountsReferencesAndExposesItsVector) {
    DynPidlArray* array = VShellCreateDynPidlArray(16384, nullptr);
    ASSERT_NE(array, nullptr);
    // A new array starts with one reference: AddRef answers 2 and Release answers 1.
    EXPECT_EQ(array->AddRef(), 2);
    EXPECT_EQ(array->Release(), 1);
    void* first = array->AllocItem(64);
    // The 20000-byte item exceeds the 16384-byte block the array was made with and must still be
    // allocated.
    void* second = array->AllocItem(20000); // larger than a pool block
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    PidlVector* vector = VectorOf(array);
    ASSERT_EQ(vector->count, 2);
    // The vector keeps items in the order they were allocated.
    EXPECT_EQ(vector->items[0], first);
    EXPECT_EQ(vector->items[1], second);
    array->Clear();
    // Clear empties the vector, but the array keeps working for new items; the last Release
    // answers 0.
    EXPECT_EQ(VectorOf(array)->count, 0);
    EXPECT_NE(array->AllocItem(8), nullptr);
    EXPECT_EQ(array->Release(), 0);
}

// ---- The fake namespace, as engine and view tests will use it -----------------------------------

class FakeNamespaceTest : public testing::Test {
protected:
    void SetUp() override {
        // The tree has two files in docs, one hidden file, and two levels of subfolders.
        ns.AddFile(L"\\docs\\a.txt", "alpha");
        ns.AddFile(L"\\docs\\b.txt", "bravo!");
        ns.AddFile(L"\\docs\\sub\\c.txt", "charlie");
        ns.AddFile(L"\\docs\\sub\\deeper\\d.txt", "d");
        ns.AddFile(L"\\docs\\.hidden", "h", kAttrHidden);
        array = VShellCreateDynPidlArray(kDefaultPoolBlock, nullptr);
        ASSERT_EQ(ns.CreateFolder(nullptr, &folder), 0);
    }
    void TearDown() override {
        // TearDown checks that no folder or stream is left alive, so any test that leaks one fails
        // here.
        if (folder) folder->Release();
        array->Release();
        EXPECT_EQ(ns.LiveFolders(), 0);
        EXPECT_EQ(ns.LiveStreams(), 0);
    }
    std::vector<std::wstring> Names() {
        std::vector<std::wstring> names;
        PidlVector* vector = VectorOf(array);
        // The array's items are mapped to paths in vector order, so the comparisons below also
        // check order.
        for (int i = 0; i < vector->count; ++i) names.push_back(ns.PathOf(vector->items[i]));
        return names;
    }

    fake::FakeNamespace ns;
    DynPidlArray* array = nullptr;
    ShellFolder* folder = nullptr;
};

TEST_F(FakeNamespaceTest, EnumeratesWithTheAttributeFilter) {
    PIDL docs = ns.MakeItem(L"\\docs");
    // Files and folders directly in docs are listed: the hidden file is filtered out and the
    // subfolder's contents are not entered. The loop drains Next until it answers non-zero.
    ASSERT_EQ(folder->BeginEnum(kEnumFolders | kEnumFiles, 1, &docs, array, nullptr, nullptr), 0);
    PIDL item;
    while (folder->Next(&item) == 0) {}
    folder->EndEnum();
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"\\docs\\a.txt", L"\\docs\\b.txt", L"\\docs\\sub"}));
    EXPECT_EQ(folder->BeginEnum(0, 0, &docs, array, nullptr, nullptr), E_FAIL) << "count 0 fails";
    fake::FakeNamespace::FreeItem(docs);
}

TEST_F(FakeNamespaceTest, CountItemsPutsEveryFolderBeforeItsContents) {
    ns.AddFile(L"\\two\\x.txt", "xx");
    ns.AddFile(L"\\two\\y.txt", "yyy");
    ns.AddFile(L"\\two\\inner\\z.txt", "zzzz");
    PIDL two = ns.MakeItem(L"\\two");
    // With recursion each folder comes right before its own files, and nested folders follow them.
    // The count includes files only: 3 files of 2, 3 and 4 bytes make 9.
    ASSERT_EQ(folder->BeginEnum(kEnumNoFilter | kEnumRecursiveCount, 1, &two, array, nullptr, nullptr), 0);
    uint32_t count = 0;
    uint64_t bytes = 0;
    ASSERT_EQ(folder->CountItems(&count, &bytes), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(bytes, 9u);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"\\two", L"\\two\\x.txt", L"\\two\\y.txt", L"\\two\\inner",
                                                  L"\\two\\inner\\z.txt"}));
    fake::FakeNamespace::FreeItem(two);
}

TEST_F(FakeNamespaceTest, CountItemsOrdersSubfoldersDepthFirstAfterTheSelection) {
    PIDL selection[2] = {ns.MakeItem(L"\\docs"), ns.MakeItem(L"\\docs\\a.txt")};
    // The order is the first selected folder's own files, then the second selected item, then the
    // subfolders depth first, each before its contents.
    ASSERT_EQ(folder->BeginEnum(kEnumNoFilter | kEnumRecursiveCount, 2, selection, array, nullptr, nullptr), 0);
    uint32_t count = 0;
    uint64_t bytes = 0;
    ASSERT_EQ(folder->CountItems(&count, &bytes), 0);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"\\docs", L"\\docs\\a.txt", L"\\docs\\b.txt",
                                                  L"\\docs\\.hidden", L"\\docs\\a.txt", L"\\docs\\sub",
                                                  L"\\docs\\sub\\c.txt", L"\\docs\\sub\\deeper",
                                                  L"\\docs\\sub\\deeper\\d.txt"}));
    // The six files are a, b, .hidden, the selected a again, c and d.
    EXPECT_EQ(count, 6u);
    // The selected file is of another namespace than the file system: only the files found inside
    // folders count their sizes.
    EXPECT_EQ(bytes, 5u + 6u + 1u + 7u + 1u);
    for (PIDL item : selection) fake::FakeNamespace::FreeItem(item);
}

TEST_F(FakeNamespaceTest, WithoutRecursionSubfoldersStayWhereTheyWereFound) {
    PIDL docs = ns.MakeItem(L"\\docs");
    // Without recursion the subfolder stays in its found place among the files and is not entered.
    // Count 3 covers a, b and the hidden file, which no filter removes here.
    ASSERT_EQ(folder->BeginEnum(kEnumNoFilter, 1, &docs, array, nullptr, nullptr), 0);
    uint32_t count = 0;
    ASSERT_EQ(folder->CountItems(&count, nullptr), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"\\docs", L"\\docs\\a.txt", L"\\docs\\b.txt", L"\\docs\\sub",
                                                  L"\\docs\\.hidden"}));
    fake::FakeNamespace::FreeItem(docs);
}

TEST_F(FakeNamespaceTest, InjectedFailuresReachTheCaller) {
    PIDL docs = ns.MakeItem(L"\\docs");
    PIDL file = ns.MakeItem(L"\\docs\\a.txt");
    // Setting an error for the OpenRead slot makes OpenRead answer that code, 30, and leave the
    // stream null.
    ns.Fail().errors[fake::Slot::OpenRead] = 30;
    ShellStream* stream = nullptr;
    CeFindData data;
    EXPECT_EQ(folder->OpenRead(file, &data, &stream), 30u);
    EXPECT_EQ(stream, nullptr);
    ns.Fail().errors.clear();

    data.attributes = 0;
    // A different case of an existing name is answered with kErrExists, and the find data is
    // filled from the existing file.
    EXPECT_EQ(folder->OpenWrite(docs, L"A.TXT", &data, &stream), kErrExists) << "names compare case-insensitively";
    EXPECT_EQ(data.sizeLow, 5u) << "the find data describes the existing file";

    // With 4 bytes of space a 6-byte write stores 4 and records disk full. Closing with abort
    // answers 0, nulls the stream and leaves the old content.
    ns.Fail().diskSpace = 4;
    data.attributes = kAttrInRom; // confirmed overwrite
    ASSERT_EQ(folder->OpenWrite(docs, L"a.txt", &data, &stream), 0u);
    EXPECT_EQ(stream->Write("abcdef", 6), 4u);
    EXPECT_EQ(stream->GetLastError(), kErrDiskFull);
    EXPECT_EQ(folder->CloseStream(&stream, kCloseAbort), 0u);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(ns.Find(L"\\docs\\a.txt")->content, "alpha") << "an aborted write leaves the target alone";

    ns.Fail().diskSpace = -1;
    // diskSpace is set back to -1, and a read chunk of 2 makes one Read into a 16-byte buffer
    // return only 2 bytes.
    ns.Fail().readChunk = 2;
    ASSERT_EQ(folder->OpenRead(file, &data, &stream), 0u);
    char buffer[16];
    EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), 2u);
    EXPECT_EQ(folder->CloseStream(&stream, kCloseCommit), 0u);
    fake::FakeNamespace::FreeItem(docs);
    fake::FakeNamespace::FreeItem(file);
    EXPECT_EQ(ns.ReleaseCalls(), 2);
}

TEST(RefOnTheContract, BalancesTheReferencesOfFoldersStreamsAndArrays) {
    fake::FakeNamespace ns;
    ns.AddFile(L"\\a.txt", "alpha");
    PIDL file = ns.MakeItem(L"\\a.txt");
    {
        platform::Ref<ShellFolder> folder;
        // Put lets the Ref receive the new folder; copying it into shared and moving the stream
        // into reader still leave one live folder and one live stream.
        ASSERT_EQ(ns.CreateFolder(nullptr, folder.Put()), 0);
        const platform::Ref<ShellFolder> shared = folder;
        platform::Ref<ShellStream> stream;
        CeFindData data;
        ASSERT_EQ(shared->OpenRead(file, &data, stream.Put()), 0u);
        const platform::Ref<ShellStream> reader = std::move(stream);
        EXPECT_EQ(ns.LiveFolders(), 1);
        EXPECT_EQ(ns.LiveStreams(), 1);

        // The Ref takes over the array's creation reference, and AddRefTo adds one more. The raw
        // AddRef therefore answers 3, and the Release after it brings the count back.
        const platform::Ref<DynPidlArray> array(VShellCreateDynPidlArray(kDefaultPoolBlock, nullptr));
        ASSERT_TRUE(array);
        const auto another = platform::Ref<DynPidlArray>::AddRefTo(array.Get());
        EXPECT_EQ(array->AddRef(), 3) << "two holders";
        array->Release();
    }
    // Leaving the scope releases every Ref, so nothing stays alive.
    EXPECT_EQ(ns.LiveFolders(), 0);
    EXPECT_EQ(ns.LiveStreams(), 0);
    fake::FakeNamespace::FreeItem(file);
}

} // namespace

namespace {

TEST(ErrorStrings, ExplainTheSystemsCodesAndFallBackToTheSystem) {
    wchar_t text[256];
    const struct {
        uint32_t code;
        const wchar_t* expected;
    } cases[] = {{996, L"已到达文件尾部。"}, {38, L"已到达文件尾部。"}, {5, L"拒绝存取。"},
                 {12005, L"此时无法传输。"}, {0x7FFFFFF0, L"未知的错误。"}};
    for (const auto& c : cases) {
        // Every listed code answers 0 and gives its expected text; a code outside the table falls
        // to the unknown-error text.
        EXPECT_EQ(VShellGetErrorString(c.code, text, 256), 0);
        EXPECT_STREQ(text, c.expected) << c.code;
    }
    // Codes the library does not list take the system's message, with the line break removed.
    VShellGetErrorString(ERROR_INVALID_FUNCTION, text, 256);
    EXPECT_GT(wcslen(text), 0u) << "other codes take the system's text";
    EXPECT_EQ(wcschr(text, L'\n'), nullptr);
    wchar_t small[4] = {L'#', L'#', L'#', L'#'};
    // With room for 3 characters, 2 are written plus the terminator, and the fourth '#' stays
    // untouched.
    VShellGetErrorString(996, small, 3);
    EXPECT_EQ(wcslen(small), 2u);
    EXPECT_EQ(small[3], L'#');
}

} // namespace
