// What the engine and the views rely on from every namespace that stores files, run on the file
// system (through the shell's exports) and on the fake namespace alike: writes that become the
// target only when committed, renames of pool records in place, absolute copies that stay in their
// namespace, and 64-bit sizes.
#include "FakeNamespace.h"
#include "TestSupport.h"
#include "vshell/Exports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// 1 GiB. The size test uses 5 GiB and 6 GiB + 1, both beyond 4 GiB (1ull << 32), so their sizes
// need more than 32 bits.
constexpr uint64_t kGiB = 1ull << 30;

// One namespace as the tests see it: items come from the namespace, contents are checked behind it.
class Store {
  public:
    // For each kept item, its handler is released before its memory is freed.
    virtual ~Store() {
        for (PIDL item : m_items) {
            item->handler->Release();
            free(item);
        }
    }
    // An absolute heap item for a folder, made first when missing.
    virtual PIDL Folder(const std::wstring& path) = 0;
    // Writes a file directly into the store, outside the namespace's write path, as setup for a
    // test.
    virtual void Put(const std::wstring& path, const std::string& content) = 0;
    // A file the namespace reports as `size` bytes long.
    virtual void PutLarge(const std::wstring& path, uint64_t size) = 0;
    // nullopt means no such entry exists; an existing empty file gives an empty string.
    virtual std::optional<std::string> Content(const std::wstring& path) = 0;
    // Everything stored in a folder, hidden or temporary files included.
    virtual std::vector<std::wstring> Names(const std::wstring& folder) = 0;
    // Makes one Write on the stream fail; the error that Write reported.
    virtual uint32_t FailAWrite(ShellStream* stream) = 0;

  protected:
    // Null items are not kept, so a failed creation just returns null and nothing is freed for it
    // later.
    PIDL Keep(PIDL item) {
        if (item) m_items.push_back(item);
        return item;
    }

  private:
    std::vector<PIDL> m_items;
};

class FileSystemStore final : public Store {
  public:
    // The folder is created on the device first. The item then comes from the shell's export and
    // stays null if that call fails, because its return value is not checked.
    PIDL Folder(const std::wstring& path) override {
        m_device.MakeFolder(path);
        PIDL item = nullptr;
        VShellCreateFilePidl(path.c_str(), &item);
        return Keep(item);
    }
    void Put(const std::wstring& path, const std::string& content) override {
        m_device.WriteFile(path, content);
    }
    void PutLarge(const std::wstring& path, uint64_t size) override {
        // The file is created empty first so that the OPEN_EXISTING open below finds it.
        m_device.WriteFile(path, "");
        HANDLE file =
            CreateFileW(m_device.Host(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // On failure the ASSERT returns from PutLarge, and the file stays at 0 bytes.
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end;
        // The whole 64-bit size goes into QuadPart, so SetFilePointerEx can move past 4 GiB;
        // setting the end there gives the file that length.
        end.QuadPart = static_cast<LONGLONG>(size);
        // Sparse on the host: nothing of it is written.
        EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
        CloseHandle(file);
    }
    std::optional<std::string> Content(const std::wstring& path) override {
        if (!m_device.Exists(path)) return std::nullopt;
        return m_device.ReadFile(path);
    }
    std::vector<std::wstring> Names(const std::wstring& folder) override { return m_device.List(folder); }
    uint32_t FailAWrite(ShellStream* stream) override {
        // A buffer that cannot be read: the platform refuses the write.
        stream->Write(reinterpret_cast<const void*>(16), 4096);
        return stream->GetLastError();
    }

  private:
    testing_support::TempDevice m_device;
};

class FakeStore final : public Store {
  public:
    PIDL Folder(const std::wstring& path) override {
        m_ns.AddFolder(path);
        // The item comes from the fake namespace itself, not from the shell's exports.
        return Keep(m_ns.MakeItem(path));
    }
    void Put(const std::wstring& path, const std::string& content) override {
        // An existing node keeps its place and only its content changes; a missing path gets a new
        // file.
        if (fake::Node* node = m_ns.Find(path))
            node->content = content;
        else
            m_ns.AddFile(path, content);
    }
    void PutLarge(const std::wstring& path, uint64_t size) override {
        // The content stays empty; only reportedSize carries the size, so a 6 GiB file costs no
        // memory.
        m_ns.AddFile(path, "")->reportedSize = size;
    }
    std::optional<std::string> Content(const std::wstring& path) override {
        const fake::Node* node = m_ns.Find(path);
        if (!node) return std::nullopt;
        return node->content;
    }
    std::vector<std::wstring> Names(const std::wstring& folder) override {
        std::vector<std::wstring> names;
        if (const fake::Node* node = m_ns.Find(folder))
            for (const auto& child : node->children)
                names.push_back(child->name);
        // Sorted so the result compares equal to the tests' alphabetical lists, such as {new.txt,
        // old.txt}.
        std::sort(names.begin(), names.end());
        return names;
    }
    uint32_t FailAWrite(ShellStream* stream) override {
        // The fault is armed for this one Write and cleared before returning, so the later write
        // in ACommitAfterAFailedWriteIsRefused succeeds.
        m_ns.Fail().errors[fake::Slot::Write] = kErrWriteFault;
        stream->Write("lost", 4);
        m_ns.Fail().errors.clear();
        return stream->GetLastError();
    }

  private:
    fake::FakeNamespace m_ns;
};

struct StoreKind {
    const char* name;
    // Builds a fresh store for each test, so no test sees another's files.
    std::function<std::unique_ptr<Store>()> make;
};

class StoreContract : public testing::TestWithParam<StoreKind> {
  protected:
    // Every test starts from folder \w of its own store, opened as folder, plus an empty item
    // array for enumeration.
    void SetUp() override {
        store = GetParam().make();
        folderItem = store->Folder(L"\\w");
        ASSERT_NE(folderItem, nullptr);
        ASSERT_EQ(folderItem->handler->CreateFolder(nullptr, &folder), 0);
        array = VShellCreateDynPidlArray(kDefaultPoolBlock, nullptr);
    }
    void TearDown() override {
        array->Release();
        // folder stays null when CreateFolder failed in SetUp.
        if (folder) folder->Release();
    }
    // The folder's items, enumerated into the array.
    std::vector<PIDL> List() {
        // The array is cleared first so that it holds only this enumeration's items.
        array->Clear();
        std::vector<PIDL> items;
        // Enumerates the single parent folderItem with no filter. A negative result yields an
        // empty list.
        if (folder->BeginEnum(kEnumNoFilter, 1, &folderItem, array, nullptr, nullptr) < 0) return items;
        PIDL item;
        // Next returns 0 for each item; any other value ends the enumeration.
        while (folder->Next(&item) == 0)
            items.push_back(item);
        folder->EndEnum();
        return items;
    }
    PIDL Child(const wchar_t* name) {
        for (PIDL item : List()) {
            wchar_t text[MAX_PATH];
            item->handler->GetDisplayName(item, kShowFileName, text, MAX_PATH);
            // The name match ignores case. The item returned lives in the array, which the next
            // List clears.
            if (_wcsicmp(text, name) == 0) return item;
        }
        return nullptr;
    }
    // Opens a write of `name` in \w, confirming the overwrite of an existing target.
    ShellStream* StartWrite(const wchar_t* name, const std::string& content) {
        CeFindData data{};
        ShellStream* stream = nullptr;
        uint32_t result = folder->OpenWrite(folderItem, name, &data, &stream);
        // Writing onto an existing name first answers kErrExists. Setting kAttrInRom in the data
        // and asking again is how this helper confirms the overwrite.
        if (result == kErrExists) {
            data.attributes |= kAttrInRom;
            result = folder->OpenWrite(folderItem, name, &data, &stream);
        }
        EXPECT_EQ(result, 0u);
        if (stream) {
            // A short write fails the expectation, but the stream is still returned so the caller
            // can close it.
            EXPECT_EQ(stream->Write(content.data(), static_cast<uint32_t>(content.size())), content.size());
        }
        return stream;
    }

    std::unique_ptr<Store> store;
    PIDL folderItem = nullptr;
    ShellFolder* folder = nullptr;
    DynPidlArray* array = nullptr;
};

TEST_P(StoreContract, AWriteBecomesTheTargetOnlyWhenCommitted) {
    ShellStream* stream = StartWrite(L"new.txt", "fresh");
    EXPECT_EQ(store->Content(L"\\w\\new.txt"), std::nullopt) << "nothing at the target before the commit";
    // CloseStream takes the stream by address and sets the caller's pointer to null once the
    // stream is closed.
    EXPECT_EQ(folder->CloseStream(&stream, kCloseCommit), 0u);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(store->Content(L"\\w\\new.txt"), "fresh");

    store->Put(L"\\w\\old.txt", "old content");
    stream = StartWrite(L"old.txt", "replacement");
    EXPECT_EQ(store->Content(L"\\w\\old.txt"), "old content")
        << "the old target stays readable while writing";
    // FinishWrite commits like kCloseCommit and also takes the source's attributes and times; all
    // three times are set to the current time.
    CeFindData source{};
    source.attributes = kAttrArchive;
    GetSystemTimeAsFileTime(&source.lastWriteTime);
    source.creationTime = source.lastAccessTime = source.lastWriteTime;
    EXPECT_EQ(folder->FinishWrite(&stream, &source), 0u);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(store->Content(L"\\w\\old.txt"), "replacement");
    EXPECT_EQ(store->Names(L"\\w"), (std::vector<std::wstring>{L"new.txt", L"old.txt"}))
        << "nothing else stays";
}

TEST_P(StoreContract, AnAbortLeavesNoPartialFileAndTheOldTargetAsItWas) {
    store->Put(L"\\w\\keep.txt", "precious");
    // 100000 bytes, so the abort comes after a sizeable partial write.
    ShellStream* stream = StartWrite(L"partial.txt", std::string(100000, 'p'));
    EXPECT_EQ(folder->CloseStream(&stream, kCloseAbort), 0u);
    EXPECT_EQ(stream, nullptr);
    stream = StartWrite(L"keep.txt", std::string(100000, 'x'));
    EXPECT_EQ(folder->CloseStream(&stream, kCloseAbort), 0u);
    EXPECT_EQ(store->Content(L"\\w\\keep.txt"), "precious");
    EXPECT_EQ(store->Names(L"\\w"), (std::vector<std::wstring>{L"keep.txt"}))
        << "no partial or temporary file";
}

TEST_P(StoreContract, PoolRecordsAreRenamedInPlaceAndNeverMoved) {
    store->Put(L"\\w\\a.txt", "a");
    ASSERT_NE(Child(L"a.txt"), nullptr);
    // Looks the name up by file-name text starting at index 0. A negative index means not found.
    const int index = array->Find(L"a.txt", kShowFileName, 0);
    ASSERT_GE(index, 0);
    PIDL renamed = array->RenameItem(index, L"a considerably longer name.txt");
    ASSERT_NE(renamed, nullptr);
    // The slot at the same index holds the pointer that RenameItem returned, so the record was
    // renamed where it sits.
    EXPECT_EQ(VectorOf(array)->items[index], renamed);
    wchar_t text[MAX_PATH];
    EXPECT_STREQ(renamed->handler->GetDisplayName(renamed, kShowFileName, text, MAX_PATH),
                 L"a considerably longer name.txt");

    // A pool record that is too small: the handler must fail and leave it alone, not reallocate it.
    const uint16_t size = renamed->cb;
    PIDL moved = nullptr;
    const std::wstring tooLong(size, L'n');
    // kRenameInPool asks for the rename in place; a negative result is the refusal, and moved is
    // not used.
    EXPECT_LT(renamed->handler->SetItemName(renamed, tooLong.c_str(), kRenameInPool, &moved), 0);
    EXPECT_EQ(renamed->cb, size);
    EXPECT_STREQ(renamed->handler->GetDisplayName(renamed, kShowFileName, text, MAX_PATH),
                 L"a considerably longer name.txt");
}

TEST_P(StoreContract, AbsoluteCopiesStayInTheirNamespace) {
    store->Put(L"\\w\\inner\\f.txt", "f");
    PIDL inner = Child(L"inner");
    ASSERT_NE(inner, nullptr);
    PIDL absolute = nullptr;
    ASSERT_EQ(inner->handler->MakeAbsolute(inner, &absolute), 0);
    ASSERT_NE(absolute, nullptr);
    array->Clear(); // the copy outlives the items it was made from
    // The copy shares the folder item's handler, has no parent and carries the absolute flag.
    EXPECT_EQ(absolute->handler, folderItem->handler);
    EXPECT_EQ(absolute->parent, nullptr);
    EXPECT_EQ(absolute->kind & kKindAbsolute, kKindAbsolute);
    wchar_t path[MAX_PATH];
    EXPECT_STREQ(absolute->handler->GetDisplayName(absolute, kShowFullPath, path, MAX_PATH), L"\\w\\inner");
    // The copy works as a folder of its own.
    DynPidlArray* children = VShellCreateDynPidlArray(kDefaultPoolBlock, nullptr);
    // The absolute copy serves as the parent for an enumeration by the \w folder object, yielding
    // f.txt under its full path.
    ASSERT_EQ(folder->BeginEnum(kEnumNoFilter, 1, &absolute, children, nullptr, nullptr), 0);
    PIDL child = nullptr;
    ASSERT_EQ(folder->Next(&child), 0);
    EXPECT_STREQ(child->handler->GetDisplayName(child, kShowFullPath, path, MAX_PATH), L"\\w\\inner\\f.txt");
    folder->EndEnum();
    children->Release();
    // The caller owns the copy: its handler is released and its memory freed.
    absolute->handler->Release();
    free(absolute);
}

TEST_P(StoreContract, SizesOf4GiBAndMoreAreExact) {
    store->PutLarge(L"\\w\\five.bin", 5 * kGiB);
    store->PutLarge(L"\\w\\six.bin", 6 * kGiB + 1);
    store->Put(L"\\w\\small.txt", "12345");
    List();
    // Ascending by size with folders first. With no folders in \w, the order is 5 bytes, then 5
    // GiB, then 6 GiB + 1.
    array->SortByColumn(kShowSize | kSortFoldersFirst, 1);
    PidlVector* vector = VectorOf(array);
    // Three items: small.txt and the two large files.
    ASSERT_EQ(vector->count, 3);
    EXPECT_EQ(ItemSize(vector->items[0]), 5u);
    EXPECT_EQ(ItemSize(vector->items[1]), 5 * kGiB);
    EXPECT_EQ(ItemSize(vector->items[2]), 6 * kGiB + 1);
    // Sorting descending must put 6 GiB + 1 first, ahead of 5 GiB.
    array->SortByColumn(kShowSize, -1);
    EXPECT_EQ(ItemSize(vector->items[0]), 6 * kGiB + 1) << "large files do not sort as equals";
}

TEST_P(StoreContract, ACommitAfterAFailedWriteIsRefused) {
    store->Put(L"\\w\\target.txt", "before");
    ShellStream* stream = StartWrite(L"target.txt", "good part");
    ASSERT_NE(stream, nullptr);
    // FailAWrite returns the error that the failed write recorded on the stream.
    const uint32_t error = store->FailAWrite(stream);
    ASSERT_NE(error, 0u);
    EXPECT_EQ(stream->Write("more", 4), 4u) << "a later write succeeds";
    // The commit reports that same error even though the later write succeeded. The target keeps
    // "before", and no other file is left in \w.
    EXPECT_EQ(folder->CloseStream(&stream, kCloseCommit), error);
    EXPECT_EQ(store->Content(L"\\w\\target.txt"), "before");
    EXPECT_EQ(store->Names(L"\\w"), (std::vector<std::wstring>{L"target.txt"}));
}

// The lambda names each instance after its store, giving test names ending in /FileSystem and
// /Fake.
INSTANTIATE_TEST_SUITE_P(
    Namespaces, StoreContract,
    testing::Values(StoreKind{"FileSystem", [] { return std::unique_ptr<Store>(new FileSystemStore); }},
                    StoreKind{"Fake", [] { return std::unique_ptr<Store>(new FakeStore); }}),
    [](const testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
