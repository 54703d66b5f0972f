// A folder whose listing fails part way down must fail the count, and with it the extraction that
// counts first: a count that quietly lost a subfolder would let the copy report success.
#include "ArchiveDoubles.h"
#include "ArchiveFile.h"
#include "ArchiveRegistry.h"
#include "TestSupport.h"
#include "ZipFolder.h"
#include "support/ZipBuilder.h"
#include "vshell/Exports.h"
#include "vshell/Operations.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace zipshell;

namespace {

constexpr zip::Status kReadFault = 30;

// The module's archive object of a real file, except that listing one folder fails after its first
// entry, as a damaged or vanished medium would.
class FailingListing final : public DelegatingArchive {
  public:
    FailingListing(ArchiveFile* real, std::wstring failing) : DelegatingArchive(real), m_failing(std::move(failing)) {}

    zip::Status FindFirst(const wchar_t* folder, uint32_t flags, zip::FindHandle** find) override {
        const zip::Status status = m_real->FindFirst(folder, flags, find);
        if (status == zip::kOk) m_listed[*find] = {folder, 0};
        return status;
    }
    zip::Status FindNext(zip::FindHandle* find, wchar_t* name, uint32_t capacity,
                         zip::EntryInfo* info) override {
        auto& listing = m_listed[find];
        if (_wcsicmp(listing.first.c_str(), m_failing.c_str()) == 0 && listing.second++ > 0)
            return kReadFault;
        return m_real->FindNext(find, name, capacity, info);
    }
    zip::Status FindClose(zip::FindHandle* find) override {
        m_listed.erase(find);
        return m_real->FindClose(find);
    }

  private:
    std::wstring m_failing;
    std::map<zip::FindHandle*, std::pair<std::wstring, int>> m_listed; // folder, entries asked for
};

class CountFailure : public ::testing::TestWithParam<const wchar_t*> {
  protected:
    void SetUp() override {
        m_device.WriteFile(
            L"\\a.zip",
            ziptest::BuildZip(
                {ziptest::StoredEntry("docs/", ""), ziptest::StoredEntry("docs/a.txt", "a"),
                 ziptest::StoredEntry("docs/b.txt", "b"), ziptest::StoredEntry("docs/deep/", ""),
                 ziptest::StoredEntry("docs/deep/c.txt", "c"), ziptest::StoredEntry("docs/deep/d.txt", "d"),
                 ziptest::StoredEntry("docs/deep/deeper/", ""),
                 ziptest::StoredEntry("docs/deep/deeper/e.txt", "e"),
                 ziptest::StoredEntry("docs/deep/deeper/f.txt", "f")}));
        m_device.MakeFolder(L"\\out");
        ASSERT_EQ(VShellCreateFilePidl(L"\\a.zip", &m_file), 0);
        ASSERT_EQ(VShellCreateFilePidl(L"\\out", &m_out), 0);
        ArchiveFile* real = TheRegistry().Open(L"\\a.zip");
        ASSERT_NE(real, nullptr);
        m_failing = std::make_unique<FailingListing>(real, GetParam());
        AsFileItem(m_file)->archive = reinterpret_cast<ArchiveObject*>(m_failing.get());
        m_array = VShellCreateDynPidlArray(0, nullptr);
        ASSERT_NE(m_array, nullptr);
        // The "docs" folder item, as a view of the archive's root shows it.
        ZipFolder* root = new ZipFolder(nullptr);
        ASSERT_EQ(root->BeginEnum(kEnumFolders | kEnumFiles, 1, &m_file, m_array, nullptr, nullptr), 0);
        ASSERT_EQ(root->Next(&m_docs), 0);
        root->EndEnum();
        root->Release();
    }
    void TearDown() override {
        if (m_array) m_array->Release();
        TheRegistry().DestroyAll();
        ShellAllocator* allocator = nullptr;
        ASSERT_TRUE(VShellGetMalloc(&allocator));
        for (PIDL item : {m_file, m_out})
            if (item) {
                item->handler->Release();
                allocator->Free(item);
            }
    }
    bool Failing() const { return GetParam()[0] != 0; }

    testing_support::TempDevice m_device;
    std::unique_ptr<FailingListing> m_failing;
    PIDL m_file = nullptr;
    PIDL m_out = nullptr;
    PIDL m_docs = nullptr;
    DynPidlArray* m_array = nullptr;
};

TEST_P(CountFailure, FailsTheCountAndTheExtraction) {
    ZipFolder* folder = new ZipFolder(nullptr);
    DynPidlArray* work = VShellCreateDynPidlArray(0, nullptr);
    ASSERT_EQ(folder->BeginEnum(kEnumNoFilter | kEnumRecursiveCount, 1, &m_docs, work, nullptr, nullptr), 0);
    uint32_t files = 0;
    uint64_t bytes = 0;
    const HRESULT counted = folder->CountItems(&files, &bytes);
    folder->EndEnum();
    folder->Release();
    work->Release();
    if (Failing()) {
        EXPECT_EQ(counted, HRESULT_FROM_WIN32(kReadFault));
    } else {
        EXPECT_EQ(counted, 0);
        EXPECT_EQ(files, 6u);
        EXPECT_EQ(bytes, 6u);
    }

    AnsweringHost host;
    const uint32_t result = host.Run(CMD_COPY, {m_docs}, m_out);
    if (Failing()) {
        EXPECT_EQ(result, static_cast<uint32_t>(kReadFault)) << "an extraction that lost files is no success";
    } else {
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(m_device.ReadFile(L"\\out\\docs\\deep\\deeper\\f.txt"), "f");
        EXPECT_TRUE(host.errors.empty());
    }
}

// "" lists everything; the others fail the listing of one folder below the selected one, or the
// selected one itself.
INSTANTIATE_TEST_SUITE_P(Folders, CountFailure,
                         ::testing::Values(L"", L"docs", L"docs\\deep", L"docs\\deep\\deeper"));

} // namespace
