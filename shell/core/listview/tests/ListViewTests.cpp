// The list-view object as a host meets it through VShellGetListView: browsing the in-memory
// namespace, what the control is told for each item, sorting by a column tap, the filter, check
// mode, totals, the messages with their index checks, the override table handed over twice, and
// thumbnails made in the background (with views destroyed while the loader is busy).
#include "vshell/Exports.h"
#include "vshell/ListView.h"

#include "FakeNamespace.h"
#include "TestSupport.h"
#include "list/TouchListProtocol.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <cstdio>

#include <algorithm>
#include <string>
#include <vector>

using testing_support::ProgramFolder;
using testing_support::TempDevice;
using testing_support::TestRegistry;

namespace {

using namespace shell;

// The enumeration flags every Browse in these tests passes: folders, files and kEnumNoFilter.
constexpr uint32_t kEverything = kEnumFolders | kEnumFiles | kEnumNoFilter;

// The host window: records the notifications and keys the view passes on.
struct Host {
    HWND window = nullptr;
    std::vector<int> codes;
    std::vector<WPARAM> keys;

    // The Host is found through the window's user data, set only after CreateWindowExW returns, so
    // messages sent during creation see null and go to DefWindowProcW. Notification codes and
    // key-down keys are recorded and answered 0.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* host = reinterpret_cast<Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (host && message == WM_NOTIFY) {
            host->codes.push_back(static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->code));
            return 0;
        }
        if (host && message == WM_KEYDOWN) {
            host->keys.push_back(wParam);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    Host() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ListViewTestHost";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"ListViewTestHost", L"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Host() { DestroyWindow(window); }
    // How many notifications with this code have reached the host.
    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
};

// With no time given, one pass over the queue; otherwise passes with 5 ms sleeps until that many
// milliseconds have passed. The unsigned difference of two tick counts stays right across a wrap
// of the counter.
void Pump(DWORD milliseconds = 0) {
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (milliseconds) Sleep(5);
    } while (GetTickCount() - start < milliseconds);
}

// The buffer starts as "?", so a request the control does not answer reads back as "?" rather than
// an empty name. Column 0 holds the name, column 1 the size.
std::wstring TextOf(HWND list, int index, int column = 0) {
    wchar_t buffer[kItemTextChars] = L"?";
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = kItemTextChars;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

int Count(HWND list) {
    return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

std::vector<std::wstring> Names(HWND list) {
    std::vector<std::wstring> names;
    // The row count is asked for again on every round.
    for (int i = 0; i < Count(list); ++i)
        names.push_back(TextOf(list, i));
    return names;
}

// Asks only for the checked bit of the row's state.
bool Checked(HWND list, int index) {
    LVITEMW item{};
    item.mask = LVIF_STATE;
    item.iItem = index;
    item.stateMask = kCheckedState;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return (item.state & kCheckedState) != 0;
}

class ListViewTest : public testing::Test {
  protected:
    // The same six items as the model tests; the view is made in a 240x300 rectangle of the host
    // with control id 7, in details mode, with Name and Size columns.
    void SetUp() override {
        ns.AddFolder(L"\\d\\zeta");
        ns.AddFolder(L"\\d\\alpha");
        ns.AddFile(L"\\d\\Report.txt", std::string(300, 'r'));
        ns.AddFile(L"\\d\\banana.jpg", std::string(100, 'b'));
        ns.AddFile(L"\\d\\apple.png", std::string(200, 'a'));
        ns.AddFile(L"\\d\\Big.iso", "")->reportedSize = 5ull << 30;
        folder = ns.MakeItem(L"\\d");
        VShellGetListView(&view);
        ASSERT_NE(view, nullptr);
        RECT rect{0, 0, 240, 300};
        list = view->Create(WS_CHILD | WS_VISIBLE | kViewDetails, &rect, host.window, 7);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(view->SetColumn(0, kShowFileName, L"Name", LVCFMT_LEFT, 120));
        ASSERT_TRUE(view->SetColumn(1, kShowSize, L"Size", LVCFMT_RIGHT, 60));
    }
    void TearDown() override {
        // The view goes before the folder item it browsed is freed.
        if (view) view->Destroy();
        fake::FakeNamespace::FreeItem(folder);
    }
    // Builds the column-click notification as if the control had sent it (from list, id 7) and
    // hands it to OnNotify as the host's window would; OnNotify must answer that it handled it.
    void ColumnClick(int column) {
        NMLISTVIEW record{};
        record.hdr = {list, 7, static_cast<UINT>(kNotifyColumnClick)};
        record.iSubItem = column;
        LRESULT result = 0;
        EXPECT_TRUE(view->OnNotify(host.window, &record.hdr, &result));
    }
    // Keeps only the up and down sort-arrow bits of the column's format: 0 means no arrow.
    int SortMark(int column) {
        LVCOLUMNW record{};
        record.mask = LVCF_FMT;
        SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&record));
        return record.fmt & (HDF_SORTUP | HDF_SORTDOWN);
    }

    fake::FakeNamespace ns;
    Host host;
    PIDL folder = nullptr;
    ShellListView* view = nullptr;
    HWND list = nullptr;
};

TEST_F(ListViewTest, BrowseShowsTheFolderAndAColumnTapSortsBothWaysWithFoldersOnTop) {
    ASSERT_EQ(view->Browse(folder, kEverything, kShowFileName, nullptr, nullptr), 6);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"alpha", L"zeta", L"apple.png", L"banana.jpg",
                                                      L"Big.iso", L"Report.txt"}));
    // Row 3 is banana.jpg, 100 bytes.
    EXPECT_NE(TextOf(list, 3, 1).find(L"100"), std::wstring::npos) << "the size column shows kind 3";
    EXPECT_NE(view->GetItem(0), nullptr);
    // Starting from -1 searches from row 0, so 0 means the first row has the focus.
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 0)
        << "the first is selected";
    // Rows run 0 to 5, so row 6 has no item.
    EXPECT_EQ(view->GetItem(6), nullptr);
    EXPECT_EQ(SortMark(0), HDF_SORTUP);
    EXPECT_EQ(SortMark(1), 0);

    // Tapping Size sorts by size ascending and moves the arrow to that column.
    ColumnClick(1);
    EXPECT_EQ(SendMessageW(list, kListGetSort, 0, 0), kShowSize);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"alpha", L"zeta", L"banana.jpg", L"apple.png",
                                                      L"Report.txt", L"Big.iso"}));
    EXPECT_EQ(SortMark(1), HDF_SORTUP);
    EXPECT_EQ(SortMark(0), 0);
    // The second tap reverses the whole order, folders included: zeta now comes before alpha,
    // though both stay on top.
    ColumnClick(1);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"zeta", L"alpha", L"Big.iso", L"Report.txt",
                                                      L"apple.png", L"banana.jpg"}));
    EXPECT_EQ(SortMark(1), HDF_SORTDOWN);

    // Message 4296: a new kind keeps the selected item selected.
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    // Report.txt is row 3 in descending size order; after the name sort it is row 5, and the focus
    // moves with it.
    SendMessageW(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&state)); // Report.txt
    EXPECT_EQ(SendMessageW(list, kListSetSort, kShowFileName | kSortFoldersFirst, 0), 1);
    EXPECT_EQ(TextOf(list, static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_FOCUSED))),
              L"Report.txt");
    // Kind 0 is refused with 0.
    EXPECT_EQ(SendMessageW(list, kListSetSort, 0, 0), 0);
}

TEST_F(ListViewTest, BrowseFailuresLeaveAnEmptyList) {
    // BeginEnum failing leaves no rows.
    ns.Fail().errors[fake::Slot::BeginEnum] = static_cast<uint32_t>(E_FAIL);
    EXPECT_EQ(view->Browse(folder, kEverything, kShowFileName, nullptr, nullptr), 0);
    EXPECT_EQ(Count(list), 0);
    ns.Fail().errors.clear();
    // alpha is an empty folder, so again no rows.
    PIDL empty = ns.MakeItem(L"\\d\\alpha");
    EXPECT_EQ(view->Browse(empty, kEverything, -1, nullptr, nullptr), 0);
    EXPECT_EQ(Count(list), 0);
    fake::FakeNamespace::FreeItem(empty);
    // After the failed and the empty browse, no folder object of the namespace is left open.
    EXPECT_EQ(ns.LiveFolders(), 0) << "every folder object was released";
}

TEST_F(ListViewTest, FilterNarrowsAndClearingRestoresTheSortedList) {
    view->Browse(folder, kEverything, kShowFileName, nullptr, nullptr);
    const std::vector<std::wstring> all = Names(list);
    // The message answers 1, not the number of matches, which is 2.
    EXPECT_EQ(SendMessageW(list, kMsgSetFilter, reinterpret_cast<WPARAM>(L"a"), 0), 1);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"alpha", L"apple.png"}));
    SendMessageW(list, kMsgSetFilter, reinterpret_cast<WPARAM>(L"xyz"), 0);
    EXPECT_EQ(Count(list), 0);
    // A null filter clears it and brings back the sorted list as it was.
    SendMessageW(list, kMsgSetFilter, 0, 0);
    EXPECT_EQ(Names(list), all);
}

TEST_F(ListViewTest, MessagesChangeTheListAndCheckTheirArguments) {
    view->Browse(folder, kEverything, kShowFileName, nullptr, nullptr);
    // LVM_FINDITEMW ignores case.
    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    find.psz = L"REPORT.TXT";
    // Starting at -1 searches from row 0 and ignores case; REPORT.TXT is row 5.
    EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 5);
    find.psz = L"nothing";
    EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)),
              -1);

    // LVM_DELETEITEM checks the index; a removed item leaves the list.
    EXPECT_EQ(SendMessageW(list, LVM_DELETEITEM, 6, 0), FALSE);
    EXPECT_EQ(SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(-1), 0), FALSE);
    EXPECT_EQ(Count(list), 6);
    EXPECT_EQ(SendMessageW(list, LVM_DELETEITEM, 2, 0), TRUE); // apple.png
    EXPECT_EQ(Names(list),
              (std::vector<std::wstring>{L"alpha", L"zeta", L"banana.jpg", L"Big.iso", L"Report.txt"}));

    // 4299 adds a copy; 4304 renames in place.
    PIDL outside = ns.MakeItem(L"\\d\\apple.png");
    PIDL copy =
        reinterpret_cast<PIDL>(SendMessageW(list, kListAddCopy, 0, reinterpret_cast<LPARAM>(outside)));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, outside);
    fake::FakeNamespace::FreeItem(outside);
    EXPECT_EQ(Count(list), 6);
    PIDL banana = view->GetItem(2);
    // The new name goes in wParam and the item itself in lParam; success answers 1.
    EXPECT_EQ(SendMessageW(list, kListRename, reinterpret_cast<WPARAM>(L"cherry.jpg"),
                           reinterpret_cast<LPARAM>(banana)),
              1);
    EXPECT_EQ(TextOf(list, 2), L"cherry.jpg") << "a renamed item keeps its place";
    // 12345 is no item of the list, so the rename answers 0.
    EXPECT_EQ(SendMessageW(list, kListRename, reinterpret_cast<WPARAM>(L"x"), 12345), 0);

    // The marker answers 1 whether or not it changed.
    EXPECT_EQ(SendMessageW(list, kListSetMarker, 5, 0), 1);
    EXPECT_EQ(SendMessageW(list, kListSetMarker, 5, 0), 1);

    // SetColumn refuses a sixth column.
    EXPECT_FALSE(view->SetColumn(5, kShowDate, L"Date", LVCFMT_LEFT, 50));
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    // The control has no column 5 either.
    EXPECT_FALSE(SendMessageW(list, LVM_GETCOLUMNW, 5, reinterpret_cast<LPARAM>(&column)));

    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(Count(list), 0);
    // Once every row is gone, GetItem answers null.
    EXPECT_EQ(view->GetItem(0), nullptr);
}

TEST_F(ListViewTest, TotalsAreSixtyFourBitAndFollowTheSelectionOrTheChecks) {
    view->Browse(folder, kEverything, kShowFileName, nullptr, nullptr);
    ListTotalsRecord all{}, chosen{};
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    // Big.iso is row 4 here, so the chosen totals are one file of 5 GiB, while the folder's are 2
    // folders, 4 files and 300 + 100 + 200 bytes plus 5 GiB.
    SendMessageW(list, LVM_SETITEMSTATE, 4, reinterpret_cast<LPARAM>(&state)); // Big.iso
    EXPECT_EQ(
        SendMessageW(list, kListGetTotals, reinterpret_cast<WPARAM>(&all), reinterpret_cast<LPARAM>(&chosen)),
        1);
    EXPECT_EQ(all.folders, 2u);
    EXPECT_EQ(all.files, 4u);
    EXPECT_EQ(all.bytes, (5ull << 30) + 600);
    EXPECT_EQ(chosen.files, 1u);
    EXPECT_EQ(chosen.bytes, 5ull << 30);

    // Check mode: check all, read them back, invert.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, kListCheckMode, kListCheckMode);
    state.stateMask = state.state = LVIS_SELECTED;
    // Index -1 applies the state to every row: all six are checked and count as selected.
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(Checked(list, i)) << i;
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 6);
    state.state = 0; // and unchecked all
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    EXPECT_FALSE(Checked(list, 3));
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    state.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    // From -1 the search starts at row 0; from row 4 the next checked row is 5.
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, 4, LVNI_SELECTED), 5);
    // Inverting with every row checked leaves none; inverting again checks all, so the chosen
    // totals then equal the folder's.
    SendMessageW(list, kListInvertSelection, 0, 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
    SendMessageW(list, kListInvertSelection, 0, 0);
    SendMessageW(list, kListGetTotals, reinterpret_cast<WPARAM>(&all), reinterpret_cast<LPARAM>(&chosen));
    EXPECT_EQ(chosen.folders, 2u);
    EXPECT_EQ(chosen.files, 4u);
    EXPECT_EQ(chosen.bytes, (5ull << 30) + 600);
}

TEST_F(ListViewTest, KeysForTheOwnerGoToTheOwner) {
    view->Browse(folder, kEverything, kShowFileName, nullptr, nullptr);
    // Tab reaches the host's procedure; the down arrow is handled by the list and never reaches
    // it.
    SendMessageW(list, WM_KEYDOWN, VK_TAB, 0);
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(host.keys, (std::vector<WPARAM>{VK_TAB}));
    SendMessageW(list, kListForwardToOwner, 1, 2); // reaches the host's procedure (no crash, answered 0)
}

TEST_F(ListViewTest, TheOverrideTableWinsAndTheSameTableTwiceIsKept) {
    view->Browse(folder, kEverything, kShowFileName, nullptr, nullptr);
    ShellAllocator* allocator = nullptr;
    VShellGetMalloc(&allocator);
    // Allocated from the library's allocator, sized for the header plus one entry, and zeroed so
    // every field not set below is 0 and the extension string is terminated.
    auto* table = static_cast<ListIconOverrides*>(
        allocator->Alloc(sizeof(ListIconOverrides) + sizeof(ListIconOverride)));
    ASSERT_NE(table, nullptr);
    memset(table, 0, sizeof(ListIconOverrides) + sizeof(ListIconOverride));
    // Folders and the one entry, "JPG", map to kIconFolder; the archive and default images are
    // given -1.
    table->folderImage = kIconFolder;
    table->archiveImage = -1;
    table->defaultImage = -1;
    table->count = 1;
    wcscpy(table->entries[0].extension, L"JPG");
    table->entries[0].image = kIconFolder;

    LVITEMW before{};
    before.mask = LVIF_IMAGE;
    before.iItem = 3; // banana.jpg
    // banana.jpg's image before any table, kept for the comparisons below.
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&before));
    // 1 means the table was taken.
    EXPECT_EQ(SendMessageW(list, kListSetOverrides, 0, reinterpret_cast<LPARAM>(table)), 1);
    // The same table again: kept, not freed (the heap checker and the reads below would notice).
    EXPECT_EQ(SendMessageW(list, kListSetOverrides, 0, reinterpret_cast<LPARAM>(table)), 1);
    LVITEMW jpeg{}, folderImage{};
    jpeg.mask = folderImage.mask = LVIF_IMAGE;
    jpeg.iItem = 3;
    folderImage.iItem = 0;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&jpeg));
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&folderImage));
    EXPECT_EQ(table->entries[0].image, kIconFolder) << "the table is still readable";
    EXPECT_NE(jpeg.iImage, before.iImage) << "the entry of the extension wins, whatever its case";
    EXPECT_EQ(jpeg.iImage, folderImage.iImage);
    // Replaced by no table: the items' own images come back.
    SendMessageW(list, kListSetOverrides, 0, 0);
    LVITEMW after{};
    after.mask = LVIF_IMAGE;
    after.iItem = 3;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&after));
    EXPECT_EQ(after.iImage, before.iImage);
}

TEST_F(ListViewTest, AHundredThousandItemsBrowseSortAndFilterQuickly) {
    fake::FakeNamespace big;
    // 100,000 empty files, file0 to file99999.
    for (int i = 0; i < 100000; ++i)
        big.AddFile(L"\\b\\file" + std::to_wstring(i) + L".txt", "");
    PIDL bigFolder = big.MakeItem(L"\\b");
    const DWORD start = GetTickCount();
    EXPECT_EQ(view->Browse(bigFolder, kEverything, kShowFileName, nullptr, nullptr), 100000);
    // The list is already sorted by name, so tapping that column reverses it.
    ColumnClick(0);
    SendMessageW(list, kMsgSetFilter, reinterpret_cast<WPARAM>(L"file9999"), 0);
    // Eleven names start with "file9999": file9999 itself and file99990 to file99999.
    EXPECT_EQ(Count(list), 11);
    // The browse, the re-sort and the filter together must take under 20 seconds.
    EXPECT_LT(GetTickCount() - start, 20000u);
    // The rows go before the folder item they came from is freed.
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    fake::FakeNamespace::FreeItem(bigFolder);
}

// ---- Thumbnails through the stand-in image-format module, on a real device folder.

// A picture in the stand-in's format of one colour, decoded after `delay` milliseconds.
std::string MadeUpPicture(uint32_t width, uint32_t height, uint16_t colour, uint32_t delay) {
    // Four tag bytes, then four 32-bit values in the machine's byte order (width, height, 16 and
    // delay), then one 16-bit colour value per pixel: 160x120 gives 4 + 16 + 38,400 = 38,420
    // bytes.
    std::string data("FIMG", 4);
    for (uint32_t value : {width, height, 16u, delay})
        data.append(reinterpret_cast<const char*>(&value), 4);
    for (uint32_t i = 0; i < width * height; ++i)
        data.append(reinterpret_cast<const char*>(&colour), 2);
    return data;
}

// Reads the item pointer the control keeps as the row's parameter and tests its icon field: cast
// to 16 bits and masked to the low 14 bits, it must equal 8191. A row with no item answers false.
bool IsThumbnail(HWND list, int index) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    PIDL pidl = reinterpret_cast<PIDL>(item.lParam);
    return pidl && (static_cast<uint16_t>(pidl->icon) & 0x3FFF) == 8191;
}

// What a process holds: its threads, windows, GDI and USER objects, and the blocks and bytes in use on
// all its heaps.
struct Holdings {
    int threads = 0;
    int windows = 0;
    DWORD gdiObjects = 0, userObjects = 0;
    size_t heapBlocks = 0, heapBytes = 0;
};

// EnumWindows visits top-level windows only, so this counts this process's top-level windows;
// children such as the lists are not visited.
BOOL CALLBACK CountWindow(HWND window, LPARAM count) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// Threads come from a system-wide snapshot filtered by owner. The heap list is asked for twice,
// with 16 spare slots for heaps made between the calls, and cut to the number returned. Each heap
// stays locked while walked; a heap that cannot be locked is skipped, and only busy blocks count,
// their data sizes summed.
Holdings Measure() {
    Holdings now;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread{};
    thread.dwSize = sizeof(thread);
    for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread))
        if (thread.th32OwnerProcessID == GetCurrentProcessId()) ++now.threads;
    CloseHandle(snapshot);
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&now.windows));
    now.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    now.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap)) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                ++now.heapBlocks;
                now.heapBytes += entry.cbData;
            }
        HeapUnlock(heap);
    }
    return now;
}

// Whether GetGuiResources counts here: Wine's answers 0 whatever the process holds.
bool GuiResourcesAreCounted() {
    // The count is compared before and after making one brush; if it does not rise, GDI and USER
    // objects are left out of the comparison.
    const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const bool counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS) > before;
    DeleteObject(brush);
    return counted;
}

class ListViewThumbnailTest : public testing::Test {
  protected:
    void SetUp() override {
        // The registry value ImgFormatsLib points at VImgFmts.dll in the program folder's fakes
        // directory, the module the pictures below are decoded through.
        registry.SetString(L"Software\\Vendra", L"ImgFormatsLib", ProgramFolder() + L"\\fakes\\VImgFmts.dll");
        device.MakeFolder(L"\\Pictures");
        // Thirty pictures, p100 to p129, each 160x120 with a 20 ms decode delay, plus notes.txt:
        // 31 items, with notes.txt sorting first.
        for (int i = 0; i < 30; ++i)
            device.WriteFile(L"\\Pictures\\p" + std::to_wstring(100 + i) + L".jpg",
                             MadeUpPicture(160, 120, 0xF800, 20));
        device.WriteFile(L"\\Pictures\\notes.txt", "text");
        ASSERT_EQ(VShellCreateFilePidl(L"\\Pictures", &folder), S_OK);
    }
    void TearDown() override {
        // The folder item from VShellCreateFilePidl is released through its handler and freed with
        // the library's allocator.
        ShellAllocator* allocator = nullptr;
        VShellGetMalloc(&allocator);
        folder->handler->Release();
        allocator->Free(folder);
    }
    ShellListView* MakeView(HWND* list) {
        ShellListView* view = nullptr;
        VShellGetListView(&view);
        RECT rect{0, 0, 240, 300};
        *list = view->Create(WS_CHILD | WS_VISIBLE | kViewThumbnails, &rect, host.window, 7);
        return view;
    }
    void Churn(int rounds);
    Holdings ChurnAndMeasure(Holdings* before);

    TempDevice device;
    TestRegistry registry;
    Host host;
    PIDL folder = nullptr;
};

TEST_F(ListViewThumbnailTest, TheLoaderMakesTheVisibleThumbnailsInTheBackground) {
    HWND list = nullptr;
    ShellListView* view = MakeView(&list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(view->Browse(folder, kEverything, kShowFileName, nullptr, nullptr), 31);
    UpdateWindow(list);
    // The first picture of the list arrives without the window thread waiting for it.
    bool arrived = false;
    // Up to 200 rounds of at least 20 ms of pumping, four seconds or more in all. Each round
    // samples row 1's cell at its horizontal centre, a third of the way down, and passes when red
    // is above 200 and green and blue are below 60.
    for (int round = 0; round < 200 && !arrived; ++round) {
        Pump(20);
        RECT cell{};
        SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&cell)); // p100.jpg after notes.txt
        HDC dc = GetDC(list);
        const COLORREF centre = GetPixel(dc, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 3);
        ReleaseDC(list, dc);
        arrived = GetRValue(centre) > 200 && GetGValue(centre) < 60 && GetBValue(centre) < 60;
    }
    EXPECT_TRUE(arrived) << "a red thumbnail is drawn in the cell of the first picture";
    // A kNotifyPlatformThumbnails notification reaching the host would mean the module was not
    // used.
    EXPECT_EQ(host.Count(kNotifyPlatformThumbnails), 0) << "the module was used";

    // To details and back: the pictures are made again without the user scrolling.
    const DWORD style = static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
    // Only the bits under kViewModeMask change, to details; the rest of the style is kept, and the
    // saved style later switches back to thumbnails.
    SetWindowLongW(list, GWL_STYLE, static_cast<LONG>((style & ~kViewModeMask) | kViewDetails));
    UpdateWindow(list);
    Pump(50);
    // In details mode row 1's item no longer passes IsThumbnail.
    EXPECT_FALSE(IsThumbnail(list, 1));
    SetWindowLongW(list, GWL_STYLE, static_cast<LONG>(style));
    UpdateWindow(list);
    bool again = false;
    for (int round = 0; round < 200 && !again; ++round) {
        Pump(20);
        again = IsThumbnail(list, 1);
    }
    EXPECT_TRUE(again) << "back in thumbnail mode, the loader runs again";
    view->Destroy();
}

TEST_F(ListViewThumbnailTest, PicturesOfOtherNamespacesAreReadOnTheWindowThreadAndDecodedInTheBackground) {
    fake::FakeNamespace other;
    // a.jpg decodes with no delay; the bytes of broken.jpg are not a picture.
    other.AddFile(L"\\pics\\a.jpg", MadeUpPicture(160, 120, 0x07E0, 0));
    other.AddFile(L"\\pics\\broken.jpg", "not a picture");
    PIDL pictures = other.MakeItem(L"\\pics");
    HWND list = nullptr;
    ShellListView* view = MakeView(&list);
    ASSERT_EQ(view->Browse(pictures, kEverything, kShowFileName, nullptr, nullptr), 2);
    UpdateWindow(list);
    bool made = false;
    for (int round = 0; round < 200 && !made; ++round) {
        Pump(20);
        made = IsThumbnail(list, 0);
    }
    EXPECT_TRUE(made) << "a.jpg got its thumbnail from the bytes its namespace gave";
    Pump(100);
    EXPECT_FALSE(IsThumbnail(list, 1)) << "a file that does not decode keeps its extension's image";
    view->Destroy();
    fake::FakeNamespace::FreeItem(pictures);
    // Every stream and folder object the view opened in the namespace has been closed by now.
    EXPECT_EQ(other.LiveStreams(), 0);
    EXPECT_EQ(other.LiveFolders(), 0);
}

// Makes and destroys `rounds` views while their loader works, half of them window first.
void ListViewThumbnailTest::Churn(int rounds) {
    // Round r pumps for 7r milliseconds before its view goes (0, 7, 14 up to 77 ms over twelve
    // rounds), so views end at different points of the loader's work; odd rounds destroy the
    // window before the object.
    for (int round = 0; round < rounds; ++round) {
        HWND list = nullptr;
        ShellListView* view = MakeView(&list);
        ASSERT_NE(list, nullptr);
        view->Browse(folder, kEverything, kShowFileName, nullptr, nullptr);
        UpdateWindow(list);
        Pump(static_cast<DWORD>(round * 7));
        if (round % 2) DestroyWindow(list); // the window first, the object after
        view->Destroy();
        // One more pass so messages posted during destruction are handled within the round.
        Pump();
    }
}

// What is held once the views are gone, measured after two views first: what the first view makes
// once for every later one (the loader's module, image lists, the system's caches) is not what a view
// leaves behind. The loader's threads end soon after their view, not at once.
Holdings ListViewThumbnailTest::ChurnAndMeasure(Holdings* before) {
    // Two rounds and 100 ms of pumping come before the baseline is measured.
    Churn(2);
    Pump(100);
    *before = Measure();
    Churn(12);
    Holdings after = Measure();
    // Loader threads and windows may outlast their view; up to 100 waits of at least 20 ms, two
    // seconds or more, let them end before the counts are taken as final.
    for (int wait = 0; wait < 100 && (after.threads > before->threads || after.windows > before->windows);
         ++wait) {
        Pump(20);
        after = Measure();
    }
    return after;
}

TEST_F(ListViewThumbnailTest, ViewsDestroyedWhileTheLoaderWorksLeaveNothingBehind) {
    Holdings before;
    const Holdings after = ChurnAndMeasure(&before);
    EXPECT_EQ(after.threads, before.threads) << "every loader thread has ended";
    EXPECT_EQ(after.windows, before.windows) << "every window is gone";
    // GDI and USER objects are compared only where the system counts them.
    if (GuiResourcesAreCounted()) {
        EXPECT_EQ(after.gdiObjects, before.gdiObjects) << "GDI objects";
        EXPECT_EQ(after.userObjects, before.userObjects) << "USER objects";
    } else {
        std::printf("GDI and USER objects not measured: this system's GetGuiResources does not count them\n");
    }
}

// The image-format module stays loaded from one view to the next: loading it for each view left its
// runtime's first allocation (74,752 bytes) behind at every unload.
TEST_F(ListViewThumbnailTest, ViewsDestroyedWhileTheLoaderWorksGiveBackTheirHeapBlocks) {
    Holdings before;
    const Holdings after = ChurnAndMeasure(&before);
    // Twelve views of 31 items each: one item, picture or list left by each view shows as twelve
    // blocks. The tolerance is for blocks of the system's own that come and go with the message
    // traffic (measured in details mode: no block, up to 192 bytes).
    EXPECT_LE(after.heapBlocks, before.heapBlocks + 4)
        << "heap blocks in use: " << before.heapBlocks << " before, " << after.heapBlocks << " after";
    EXPECT_LE(after.heapBytes, before.heapBytes + 1024)
        << "heap bytes in use: " << before.heapBytes << " before, " << after.heapBytes << " after";
}

} // namespace
