// Emptying every bin, trimming every bin, the settings, and the host's two ways in: the recycle
// bin's special-folder location and VShellDestroyModule.
#include "FileItems.h"
#include "RecycleFixture.h"
#include "recycle/RecycleIndex.h"
#include "recycle/VolumeCapacity.h"
#include "vshell/Exports.h"

using namespace shell;
using namespace recycletest;

namespace {

constexpr wchar_t kShellKey[] = L"Software\\Vendra\\Shell";

class RecycleEmptyAndTrim : public RecycleTest {
  protected:
    // Two cards are named and \SD is made, so together with the root there are three bins to empty
    // or trim.
    RecycleEmptyAndTrim() {
        registry.SetMultiString(L"Software\\Vendra\\Device", L"StorageCards", {L"Storage Card", L"SD"});
        device.MakeFolder(L"\\SD");
    }
    // A bin over a 100-byte limit: three 60-byte entries with their files.
    void FillBin(const std::wstring& bin) {
        std::vector<std::wstring> paths;
        for (const wchar_t* name : {L"a", L"b", L"c"}) {
            paths.push_back(L"\\Docs\\" + std::wstring(name));
            device.WriteFile(bin + L"\\" + name, std::string(60, 'x'));
        }
        // The sizes total 180 bytes. With a 1000-byte volume at the default 10 percent the limit
        // is 100, so trimming from the oldest drops a (180 to 120) and b (120 to 60) and keeps
        // only c.
        PutIndex(bin, Bytes(IndexOf(paths, {60, 60, 60})));
    }
};

TEST_F(RecycleEmptyAndTrim, EmptyingRemovesTheBinsOfTheDeviceAndEveryCard) {
    for (const std::wstring bin : {kRootBin, kCardBin, L"\\SD\\~Recycled"}) {
        // Each bin gets nested folders and a read-only, hidden file, so emptying has to clear
        // attributes and go down into folders; \Docs\~Recycled is not a bin's place and must
        // survive.
        device.WriteFile(bin + L"\\file.txt", "x");
        device.WriteFile(bin + L"\\nested\\deeper\\file.txt", "x");
        // Host gives the real file behind a device path, so the attributes are set with Win32
        // directly.
        SetFileAttributesW(device.Host(bin + L"\\file.txt").c_str(),
                           FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    }
    device.WriteFile(L"\\Docs\\~Recycled\\keep.txt", "not a bin");
    EXPECT_EQ(VShellEmptyRecycleBin(), 1);
    for (const std::wstring bin : {kRootBin, kCardBin, L"\\SD\\~Recycled"})
        EXPECT_FALSE(device.Exists(bin));
    EXPECT_TRUE(device.Exists(L"\\Docs\\~Recycled\\keep.txt"));
    EXPECT_EQ(VShellEmptyRecycleBin(), 1) << "nothing to empty is fine";
}

TEST_F(RecycleEmptyAndTrim, AFileThatCannotGoLeavesItsBinAndTheRestIsEmptied) {
    device.WriteFile(L"\\~Recycled\\busy.txt", "b");
    device.WriteFile(L"\\~Recycled\\free.txt", "f");
    device.WriteFile(L"\\SD\\~Recycled\\other.txt", "o");
    // Opened without FILE_SHARE_DELETE, busy.txt cannot be deleted until the handle is closed
    // after the emptying. Its bin stays with that one file, while free.txt and the whole \SD bin
    // go.
    const HANDLE busy = CreateFileW(device.Host(L"\\~Recycled\\busy.txt").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    EmptyRecycleBins();
    CloseHandle(busy);
    EXPECT_TRUE(device.Exists(L"\\~Recycled\\busy.txt"));
    EXPECT_FALSE(device.Exists(L"\\~Recycled\\free.txt"));
    EXPECT_FALSE(device.Exists(L"\\SD\\~Recycled"));
}

TEST_F(RecycleEmptyAndTrim, EveryBinIsTrimmedToItsShare) {
    const ScopedVolumeCapacity capacity([](const std::wstring&) { return 1000; }); // 10 %: 100 bytes
    // Both bins hold 180 bytes against the same 100-byte limit; each is trimmed on its own and
    // keeps only its last entry.
    FillBin(kRootBin);
    FillBin(L"\\SD\\~Recycled");
    TrimAllBins();
    for (const std::wstring bin : {kRootBin, L"\\SD\\~Recycled"}) {
        EXPECT_EQ(PathsIn(bin), (std::vector<std::wstring>{L"\\Docs\\c"}));
        EXPECT_FALSE(device.Exists(bin + L"\\a"));
        EXPECT_TRUE(device.Exists(bin + L"\\c"));
    }
}

TEST_F(RecycleEmptyAndTrim, ASwitchedOffBinIsEmptied) {
    // {1, 10} switches the bin off, and {0, 0} leaves it on with a limit of 0 percent. Either way
    // the whole card bin is removed, so it is filled again on each pass.
    const struct { DWORD disable, percentage; } cases[] = {{1, 10}, {0, 0}};
    for (const auto& c : cases) {
        FillBin(kCardBin);
        registry.SetDword(kShellKey, L"RecycleBinDisable", c.disable);
        registry.SetDword(kShellKey, L"RecycleBinPercDrive", c.percentage);
        TrimAllBins();
        EXPECT_FALSE(device.Exists(kCardBin)) << c.disable << " " << c.percentage;
    }
}

// Only an index that can be trusted says which files are oldest: a bad one is set aside, and
// nothing is emptied or trimmed on its word.
TEST_F(RecycleEmptyAndTrim, ABinWithADamagedIndexIsLeftAlone) {
    const ScopedVolumeCapacity capacity([](const std::wstring&) { return 1000; });
    FillBin(kRootBin);
    // 300 entries in the older format are refused, as in the format tests. This index replaces the
    // good one FillBin wrote and must be set aside byte for byte while a, b and c stay.
    std::vector<std::wstring> many(300, L"\\Docs\\a");
    const std::vector<uint8_t> old = Bytes(IndexOf(many, std::vector<uint32_t>(300, 60), true, 512));
    PutIndex(kRootBin, old);
    TrimAllBins();
    for (const wchar_t* name : {L"\\~Recycled\\a", L"\\~Recycled\\b", L"\\~Recycled\\c"})
        EXPECT_TRUE(device.Exists(name));
    EXPECT_EQ(AsBytes(device.ReadFile(SetAsidePath(kRootBin, 1))), old);
}

TEST_F(RecycleEmptyAndTrim, SettingsHaveDefaultsAndABound) {
    // With no values in the registry the bin is on at 10 percent; 250 is read back as 100.
    EXPECT_FALSE(LoadRecycleSettings().disabled);
    EXPECT_EQ(LoadRecycleSettings().percentage, 10u);
    registry.SetDword(kShellKey, L"RecycleBinDisable", 1);
    registry.SetDword(kShellKey, L"RecycleBinPercDrive", 250);
    EXPECT_TRUE(LoadRecycleSettings().disabled);
    EXPECT_EQ(LoadRecycleSettings().percentage, 100u);
    ASSERT_TRUE(SaveRecycleSettings({false, 35}));
    EXPECT_FALSE(LoadRecycleSettings().disabled);
    EXPECT_EQ(LoadRecycleSettings().percentage, 35u);
    // Split at the hundreds, (2^64-1)/100*100 is 18446744073709551600 and 15*100/100 adds 15,
    // giving back the full value. 64 MiB gives 671088*10 + 64*10/100 = 6710880 + 6 = 6710886.
    EXPECT_EQ(BinLimit(0xFFFFFFFFFFFFFFFFull, 100), 0xFFFFFFFFFFFFFFFFull) << "no overflow";
    EXPECT_EQ(BinLimit(1000, 250), 1000u);
    EXPECT_EQ(BinLimit(64ull << 20, 10), 6710886u);
}

// Leaves every message to the default handling.
LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A window of the given class, for asking as that window.
class Window {
  public:
    // The class is registered under the given name, so the window made from it reports that class
    // name to whoever asks.
    explicit Window(const wchar_t* className) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = PlainWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = className;
        RegisterClassW(&windowClass);
        m_window = CreateWindowW(className, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    }
    ~Window() { DestroyWindow(m_window); }
    HWND Get() const { return m_window; }

  private:
    HWND m_window;
};

TEST_F(RecycleEmptyAndTrim, TheBinsAreTrimmedForAHostButNotForADialog) {
    const ScopedVolumeCapacity capacity([](const std::wstring&) { return 1000; });
    FillBin(kRootBin);
    const Window dialog(L"Dialog"), host(L"HostFrame");
    PIDL item = nullptr;
    // VShellGetSpecialFolderLocation asks for folder 10, first as a window of class Dialog and
    // then as one of class HostFrame. Only the second trims the root bin, from three entries down
    // to c.
    ASSERT_EQ(VShellGetSpecialFolderLocation(dialog.Get(), 10, &item), 0);
    FreeItem(item);
    EXPECT_EQ(PathsIn().size(), 3u);
    ASSERT_EQ(VShellGetSpecialFolderLocation(host.Get(), 10, &item), 0);
    FreeItem(item);
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\Docs\\c"}));
    FillBin(kCardBin);
    EXPECT_EQ(VShellDestroyModule(), 0);
    EXPECT_EQ(PathsIn(kCardBin), (std::vector<std::wstring>{L"\\Docs\\c"})) << "the library's end trims too";
}

} // namespace
