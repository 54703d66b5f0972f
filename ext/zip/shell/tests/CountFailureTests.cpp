// A folder whose listing fails part way down must fail the count, and with it the extraction that
// counts first: a count that quietly lost a subfolder would let the copy report success.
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
class FailingListing final : public ArchiveFile {
  public:
    FailingListing(ArchiveFile* real, std::wstring failing) : m_real(real), m_failing(std::move(failing)) {}

    void Destroy() override {}
    zip::Status Acquire() override { return m_real->Acquire(); }
    void Release() override { m_real->Release(); }
    uint32_t Capabilities() override { return m_real->Capabilities(); }
    const std::wstring& Path() override { return m_real->Path(); }
    bool IsOpen() override { return m_real->IsOpen(); }
    void SetCompressionLevel(int level) override { m_real->SetCompressionLevel(level); }
    zip::Status BeginUpdate() override { return m_real->BeginUpdate(); }
    zip::Status Commit(bool ok, StdProgressInterface* progress) override {
        return m_real->Commit(ok, progress);
    }
    zip::Status Open(const std::wstring& path, uint32_t codePage) override {
        return m_real->Open(path, codePage);
    }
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
    zip::Status OpenEntry(const wchar_t* path, uint32_t access, zip::EntryInfo* info,
                          zip::ByteStream** stream) override {
        return m_real->OpenEntry(path, access, info, stream);
    }
    zip::Status CloseEntry(zip::ByteStream* stream, bool abort) override {
        return m_real->CloseEntry(stream, abort);
    }
    zip::Status Reserved15() override { return m_real->Reserved15(); }
    zip::Status Reserved16() override { return m_real->Reserved16(); }
    zip::Status Delete(const wchar_t* path) override { return m_real->Delete(path); }
    zip::Status Rename(const wchar_t* from, const wchar_t* to) override { return m_real->Rename(from, to); }
    zip::Status Close() override { return m_real->Close(); }
    void Reserved20() override {}

  private:
    ArchiveFile* m_real;
    std::wstring m_failing;
    std::map<zip::FindHandle*, std::pair<std::wstring, int>> m_listed; // folder, entries asked for
};

// The host of an extraction: no settings (every question comes here and is answered yes) and the
// error boxes of the run answered with OK and recorded.
class Host {
  public:
    Host() {
        WNDCLASSW cls{};
        cls.lpfnWndProc = Proc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"CountFailureHost";
        RegisterClassW(&cls);
        m_window = CreateWindowW(cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance,
                                 nullptr);
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Host() { DestroyWindow(m_window); }
    HWND Window() const { return m_window; }
    std::vector<std::wstring> errors;

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == WM_SHELL_REPORTERROR) {
            self->errors.push_back(reinterpret_cast<const ErrorReport*>(lParam)->text);
            return IDOK;
        }
        if (message == WM_SHELL_CONFIRM) return 1;
        if (message == WM_SHELL_GETCONFIRMSETTINGS) return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    HWND m_window;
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

    Host host;
    PIDL selection[] = {m_docs};
    StreamOppRequest request{};
    request.size = sizeof(request);
    request.operation = CMD_COPY;
    request.flags = SOF_NO_PROGRESS | SOF_NO_NOTIFY;
    request.owner = host.Window();
    request.count = 1;
    request.items = selection;
    request.target = m_out;
    const uint32_t result = VShellStreamOpp(&request);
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
