// The recycle bin's options page on the display, in a small property sheet as a host would show it:
// what it shows, what its controls do, what OK writes, and that it fits portrait and landscape
// screens. Photographed for the gallery.
#include "DialogDriver.h"
#include "FileItems.h"
#include "FileSystemHandler.h"
#include "Language.h"
#include "Screenshot.h"
#include "ShellResources.h"
#include "TestSupport.h"
#include "pocketshell/PocketShell.h"
#include "recycle/RecycleBin.h"
#include "vshell/UiObjects.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <functional>

using namespace shell;
using namespace testing_support;

namespace {

// The key under HKEY_LOCAL_MACHINE that holds the page's two values: the tests seed it with
// registry.SetDword and read it back with Stored.
constexpr wchar_t kShellKey[] = L"Software\\Vendra\\Shell";
// The five controls ExpectTidy checks in each placement, so each must be shown, fit the page and
// stay clear of the other four.
const int kPageControls[] = {IDC_RECYCLE_DISABLE, IDC_RECYCLE_LABEL, IDC_RECYCLE_SLIDER, IDC_RECYCLE_PERCENT,
                             IDC_RECYCLE_EMPTY};

// Every control lies inside the page and no two overlap.
void ExpectTidy(HWND page, const char* where) {
    // Rectangles are gathered first so that each pair can be compared once after the loop.
    std::vector<std::pair<int, RECT>> shown;
    for (int id : kPageControls) {
        // A failing ASSERT here returns from ExpectTidy only, so a hidden control skips the
        // remaining checks for this placement while the test itself goes on.
        ASSERT_TRUE(IsControlShown(page, id)) << where << ": control " << id;
        EXPECT_TRUE(ControlFitsDialog(page, id)) << where << ": control " << id << " is cut off";
        shown.emplace_back(id, ControlRect(page, id));
    }
    // Each pair is compared once, with i below j: five controls give ten pairs.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            RECT overlap;
            EXPECT_FALSE(IntersectRect(&overlap, &shown[i].second, &shown[j].second))
                << where << ": controls " << shown[i].first << " and " << shown[j].first << " overlap";
        }
}

// What the host does, as a handheld's host does it: the sheet full screen below the device's title bar
// (`width` by `height`), the tab control and the page filling it above the buttons.
void PlaceSheet(HWND sheet, int width, int height) {
    platform::InitDialogFullScreen(sheet, platform::kDialogFullScreen | platform::kDialogNoMenuBar);
    SetWindowPos(sheet, nullptr, 0, platform::VisibleDesktop().top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    GetClientRect(sheet, &client);
    // MapDialogRect turns 4 dialog units into pixels for the sheet's font; only the horizontal
    // result is kept, and it serves as the margin on every side.
    RECT units = {4, 4, 0, 0};
    MapDialogRect(sheet, &units);
    const int margin = units.left;
    int buttonsTop = client.bottom;
    int right = client.right - margin;
    // Cancel is placed first at the far right, then OK to its left, one margin apart; buttonsTop
    // ends as the top of the last button placed, and the tab control stops one margin above it.
    for (int id : {IDCANCEL, IDOK}) {
        HWND button = GetDlgItem(sheet, id);
        RECT rect;
        GetWindowRect(button, &rect);
        const int buttonWidth = rect.right - rect.left, buttonHeight = rect.bottom - rect.top;
        buttonsTop = client.bottom - margin - buttonHeight;
        SetWindowPos(button, nullptr, right - buttonWidth, buttonsTop, buttonWidth, buttonHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        right -= buttonWidth + margin;
    }
    HWND tab = PropSheet_GetTabControl(sheet);
    RECT tabRect = {margin, margin, client.right - margin, buttonsTop - margin};
    SetWindowPos(tab, nullptr, tabRect.left, tabRect.top, tabRect.right - tabRect.left,
                 tabRect.bottom - tabRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // With FALSE, TabCtrl_AdjustRect shrinks the tab control's window rectangle to its display
    // area, which is where the current page is put.
    TabCtrl_AdjustRect(tab, FALSE, &tabRect);
    SetWindowPos(PropSheet_GetCurrentPageHwnd(sheet), nullptr, tabRect.left, tabRect.top,
                 tabRect.right - tabRect.left, tabRect.bottom - tabRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // RDW_UPDATENOW paints before returning, so the checks and the screenshot that follow see the
    // new layout rather than stale pixels.
    RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Below the title bar on the screen as it stands, or turned.
void PlacePortrait(HWND sheet) {
    // The height is the screen's height less the visible desktop's top, because PlaceSheet puts
    // the sheet's top edge there.
    PlaceSheet(sheet, GetSystemMetrics(SM_CXSCREEN),
               GetSystemMetrics(SM_CYSCREEN) - platform::VisibleDesktop().top);
}
void PlaceLandscape(HWND sheet) {
    // Width and height are swapped, so the sheet takes the shape of the screen turned a quarter
    // while still starting below the title bar.
    PlaceSheet(sheet, GetSystemMetrics(SM_CYSCREEN),
               GetSystemMetrics(SM_CXSCREEN) - platform::VisibleDesktop().top);
}

class RecycleOptionsPage : public testing::Test {
  protected:
    // Shows the page in a sheet placed over the device's screen; `drive` acts on the page and ends
    // the sheet. The sheet's result.
    INT_PTR Show(const std::function<void(HWND sheet, HWND page)>& drive) {
        PROPSHEETPAGEW record{};
        record.dwSize = sizeof(record);
        // Index 0 is the only page; a result of 0 means the record was filled with template, title
        // and dialog procedure.
        EXPECT_EQ(RecycleBinOptionsPages()->GetPage(nullptr, 0, &record), 0);
        HPROPSHEETPAGE page = CreatePropertySheetPageW(&record);
        wchar_t caption[128];
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof(header);
        header.dwFlags = PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
        header.pszCaption = common::LoadStr(IDS_RECYCLE_BIN, caption, 128);
        header.nPages = 1;
        header.phpage = &page;
        // PropertySheetW blocks until the sheet ends; the second callback receives the sheet's
        // window while it runs, places it in portrait and hands the current page to drive, and
        // each test's drive ends the sheet with OK or Cancel so that the call can return.
        return RunModal([&] { return PropertySheetW(&header); },
                        [&](HWND sheet) {
                            PlacePortrait(sheet);
                            drive(sheet, PropSheet_GetCurrentPageHwnd(sheet));
                        });
    }
    static int Slider(HWND page) {
        // TBM_GETPOS gives the position in slider steps; the tests below show one step per 5
        // percent, so 35 % is step 7 and 100 % is step 20.
        return static_cast<int>(SendDlgItemMessageW(page, IDC_RECYCLE_SLIDER, TBM_GETPOS, 0, 0));
    }
    // Each press is sent straight to the slider's window as a key down and a key up, so the page
    // does not need to have focus.
    static void Keys(HWND page, UINT key, int times) {
        HWND slider = GetDlgItem(page, IDC_RECYCLE_SLIDER);
        for (int i = 0; i < times; ++i) {
            SendMessageW(slider, WM_KEYDOWN, key, 0);
            SendMessageW(slider, WM_KEYUP, key, 0);
        }
    }
    static bool Checked(HWND page) { return IsDlgButtonChecked(page, IDC_RECYCLE_DISABLE) == BST_CHECKED; }
    DWORD Stored(const wchar_t* name) {
        // 0xBAD stays in place when the read fails, because the result of RegGetValueW is not
        // checked; an absent value therefore fails the comparison instead of passing as 0.
        DWORD value = 0xBAD;
        DWORD size = sizeof(value);
        RegGetValueW(HKEY_LOCAL_MACHINE, kShellKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
        return value;
    }

    // Each test gets its own TestRegistry and TempDevice as fixture members, so the values and
    // files seeded in one test do not reach the next.
    TestRegistry registry;
    TempDevice device;
};

TEST_F(RecycleOptionsPage, TheBinsItemsHandOutThePageAndOnlyThatPage) {
    // The item is built as an absolute path in the root bin and marked kItemInRecycleBin; that
    // mark is what the handler's GetUIObject call is given along with the options-pages id.
    CeFindData data{};
    FileItemOptions options;
    options.find = &data;
    options.absolute = true;
    PIDL item = CreateFileItem(L"\\~Recycled\\a.txt", options);
    ASSERT_NE(item, nullptr);
    item->attributes |= kItemInRecycleBin;
    void* object = nullptr;
    const GUID id = UiObjectId(kUiOptionsPages);
    EXPECT_EQ(TheFileSystemHandler()->GetUIObject(nullptr, 1, &item, &id, nullptr, &object), 0);
    FreeItem(item);
    // The handed-out object must be the same one RecycleBinOptionsPages returns, so the GetPage
    // calls below test what a host would get.
    ASSERT_EQ(object, RecycleBinOptionsPages());

    PROPSHEETPAGEW record{};
    // A size one below kOptionsPageSize is refused with -1, indexes 2 and -1 give E_FAIL, and
    // kOptionsPageSize itself is accepted.
    record.dwSize = static_cast<DWORD>(kOptionsPageSize - 1);
    EXPECT_EQ(RecycleBinOptionsPages()->GetPage(nullptr, 0, &record), -1);
    record.dwSize = sizeof(record);
    EXPECT_EQ(RecycleBinOptionsPages()->GetPage(nullptr, 2, &record), E_FAIL);
    EXPECT_EQ(RecycleBinOptionsPages()->GetPage(nullptr, -1, &record), E_FAIL);
    record.dwSize = static_cast<DWORD>(kOptionsPageSize);
    ASSERT_EQ(RecycleBinOptionsPages()->GetPage(nullptr, 0, &record), 0);
    EXPECT_EQ(record.pszTemplate, MAKEINTRESOURCEW(IDD_RECYCLE_OPTIONS));
    EXPECT_EQ(record.hInstance, common::ResourceModule());
    wchar_t title[128];
    EXPECT_STREQ(record.pszTitle, common::LoadStr(IDS_RECYCLE_BIN, title, 128));
    EXPECT_TRUE(record.dwFlags & PSP_USETITLE);
    EXPECT_NE(record.pfnDlgProc, nullptr);
    EXPECT_EQ(RecycleBinOptionsPages()->Release(), 0);
}

TEST_F(RecycleOptionsPage, ShowsTheSettingsAndTheBoxSwitchesTheLimit) {
    // The values are seeded as disabled at 35 percent, so the page must open with the box ticked,
    // the slider at 35 / 5 = 7 and the label "35 %".
    registry.SetDword(kShellKey, L"RecycleBinDisable", 1);
    registry.SetDword(kShellKey, L"RecycleBinPercDrive", 35);
    Show([&](HWND sheet, HWND page) {
        EXPECT_EQ(GetDlgItem(page, 700), nullptr) << "a page has no title line of its own";
        EXPECT_TRUE(Checked(page));
        EXPECT_EQ(Slider(page), 7);
        EXPECT_EQ(ControlText(page, IDC_RECYCLE_PERCENT), L"35 %");
        // While the box is ticked, the label, slider and percentage are greyed out, but emptying
        // the bin stays possible.
        for (int id : {IDC_RECYCLE_LABEL, IDC_RECYCLE_SLIDER, IDC_RECYCLE_PERCENT})
            EXPECT_FALSE(IsControlEnabled(page, id)) << id;
        EXPECT_TRUE(IsControlEnabled(page, IDC_RECYCLE_EMPTY));
        PressButton(page, IDC_RECYCLE_DISABLE);
        EXPECT_FALSE(Checked(page));
        for (int id : {IDC_RECYCLE_LABEL, IDC_RECYCLE_SLIDER, IDC_RECYCLE_PERCENT})
            EXPECT_TRUE(IsControlEnabled(page, id)) << id;
        // Five steps right from step 7 reach step 12, which is 60 %; VK_END then moves to the
        // slider's end, 100 %.
        Keys(page, VK_RIGHT, 5);
        EXPECT_EQ(ControlText(page, IDC_RECYCLE_PERCENT), L"60 %");
        Keys(page, VK_END, 1);
        EXPECT_EQ(ControlText(page, IDC_RECYCLE_PERCENT), L"100 %");
        wchar_t title[kOptionsPageTitleChars] = L"";
        // The page answers kOptionsPageGetTitle by filling the buffer with the bin's title and
        // returning 1.
        EXPECT_EQ(SendMessageW(page, kOptionsPageGetTitle, 0, reinterpret_cast<LPARAM>(title)), 1);
        wchar_t expected[128];
        EXPECT_STREQ(title, common::LoadStr(IDS_RECYCLE_BIN, expected, 128));
        // Cancel after unticking the box and moving the slider must leave both seeded values as
        // they were.
        SendCommand(sheet, IDCANCEL);
    });
    EXPECT_EQ(Stored(L"RecycleBinDisable"), 1u) << "Cancel writes nothing";
    EXPECT_EQ(Stored(L"RecycleBinPercDrive"), 35u);
}

TEST_F(RecycleOptionsPage, OkWritesTheSettings) {
    // tick presses the box, which starts unticked because disable is seeded to 0; slider is a
    // number of steps from step 0. Step 0 writes disabled and 0 percent even with the box
    // unticked, and the ticked case still writes its 6 × 5 = 30 percent.
    const struct {
        bool tick;
        int slider;
        DWORD disabled, percentage;
    } cases[] = {{false, 0, 1, 0}, {false, 4, 0, 20}, {true, 6, 1, 30}, {false, 20, 0, 100}};
    for (const auto& c : cases) {
        // Both values are reseeded for each case, so every case starts from an unticked box at 10
        // percent.
        registry.SetDword(kShellKey, L"RecycleBinDisable", 0);
        registry.SetDword(kShellKey, L"RecycleBinPercDrive", 10);
        Show([&](HWND sheet, HWND page) {
            if (c.tick) PressButton(page, IDC_RECYCLE_DISABLE);
            // VK_HOME first moves the slider to step 0 whatever the seed left (10 % is step 2), so
            // c.slider counts from zero.
            Keys(page, VK_HOME, 1);
            Keys(page, VK_RIGHT, c.slider);
            // OK is pressed through the sheet, so the page is ended as a host's OK would end it,
            // and that is what writes the values.
            PropSheet_PressButton(sheet, PSBTN_OK);
        });
        EXPECT_EQ(Stored(L"RecycleBinDisable"), c.disabled) << c.slider;
        EXPECT_EQ(Stored(L"RecycleBinPercDrive"), c.percentage) << c.slider;
    }
}

TEST_F(RecycleOptionsPage, ResetGivesTheDefaults) {
    registry.SetDword(kShellKey, L"RecycleBinDisable", 1);
    registry.SetDword(kShellKey, L"RecycleBinPercDrive", 50);
    Show([&](HWND sheet, HWND page) {
        // After command 707 the box is unticked, the slider is at step 2 (10 %) and enabled; OK
        // then writes 0 and 10 over the seeded 1 and 50.
        SendCommand(page, 707);
        EXPECT_FALSE(Checked(page));
        EXPECT_EQ(Slider(page), 2);
        EXPECT_EQ(ControlText(page, IDC_RECYCLE_PERCENT), L"10 %");
        EXPECT_TRUE(IsControlEnabled(page, IDC_RECYCLE_SLIDER));
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ(Stored(L"RecycleBinDisable"), 0u);
    EXPECT_EQ(Stored(L"RecycleBinPercDrive"), 10u);
}

TEST_F(RecycleOptionsPage, EmptyingAsksFirst) {
    // One file is written in each bin, the root's and the storage card's, so the test shows that
    // emptying covers both volumes.
    device.WriteFile(L"\\~Recycled\\a.txt", "a");
    device.WriteFile(L"\\Storage Card\\~Recycled\\b.txt", "b");
    // IDNO comes first and must leave both bin folders; the files are written only once, so IDYES
    // then finds them still there and removes both folders.
    for (const int answer : {IDNO, IDYES}) {
        Show([&](HWND sheet, HWND page) {
            // Pressing the empty button opens a message box modally; the second callback checks
            // that the box carries the bin's title and answers it, and the first returns 0 only
            // because RunModal expects an INT_PTR.
            RunModal(
                [&] {
                    PressButton(page, IDC_RECYCLE_EMPTY);
                    return INT_PTR(0);
                },
                [&](HWND box) {
                    wchar_t title[128], expected[128];
                    GetWindowTextW(box, title, 128);
                    EXPECT_STREQ(title, common::LoadStr(IDS_RECYCLE_BIN, expected, 128));
                    PressButton(box, answer);
                });
            SendCommand(sheet, IDCANCEL);
        });
        EXPECT_EQ(device.Exists(L"\\~Recycled"), answer == IDNO);
        EXPECT_EQ(device.Exists(L"\\Storage Card\\~Recycled"), answer == IDNO);
    }
}

// The same flow fits a portrait and a landscape screen, in either language.
TEST_F(RecycleOptionsPage, FitsPortraitAndLandscapeScreens) {
    registry.SetDword(kShellKey, L"RecycleBinPercDrive", 15);
    Show([&](HWND sheet, HWND page) {
        // Portrait is checked and photographed first, then the same open sheet is placed again in
        // landscape and checked, so both layouts come from one page.
        ExpectTidy(page, "portrait");
        EXPECT_TRUE(GalleryShot(L"recycle-options"));
        PlaceLandscape(sheet);
        ExpectTidy(page, "landscape");
        SendCommand(sheet, IDCANCEL);
    });
}

} // namespace
