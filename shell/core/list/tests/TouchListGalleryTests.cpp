// Pictures of the touch list for the gallery (scripts/gallery.sh): 100,000 generated rows in each
// view mode, a fling caught in flight, a filter that matches nothing, and the letter strip of the
// skinned bar with its bubble. Each test also checks what the picture depends on, so that it runs as
// a test outside the gallery too.
#include "list/TouchList.h"

#include "ListOwner.h"
#include "Screenshot.h"
#include "scrollbar/SkinnedBar.h"

#include <gtest/gtest.h>

#include <memory>

using namespace shell;
using list_testing::ListOwner;
using touch_testing::ManualClock;

namespace {

constexpr int kRows = 100000;
// Near the end of the Latin names, so that Chinese names show below them.
constexpr int kShownRow = 89995;

void Settle() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::unique_ptr<ListOwner> MakeList(ManualClock& clock, DWORD style, DWORD extended) {
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    auto owner = std::make_unique<ListOwner>(kRows, style, &clock, screen);
    owner->UseImages();
    owner->thumbnails = (style & kViewModeMask) == kViewThumbnails;
    if (extended) SendMessageW(owner->List(), LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    LVCOLUMNW sorted{};
    sorted.mask = LVCF_FMT;
    sorted.fmt = LVCFMT_LEFT | HDF_SORTUP;
    SendMessageW(owner->List(), LVM_SETCOLUMNW, 0, reinterpret_cast<LPARAM>(&sorted));
    SetFocus(owner->List());
    return owner;
}

// Puts the row of `row` at the top of the view, as a bar's index strip would, and selects the item
// two below it.
void ShowRow(HWND list, int row) {
    BarRecord record{row, 0};
    SendMessageW(list, kMsgBarCommand, reinterpret_cast<WPARAM>(&record), kRegionItem);
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, row + 2, reinterpret_cast<LPARAM>(&state));
}

struct ModeShot {
    DWORD mode;
    const wchar_t* name;
};

class TouchListGallery : public testing::TestWithParam<ModeShot> {};

TEST_P(TouchListGallery, ModeShowsTheRowsAroundTheSelection) {
    ManualClock clock(500);
    const ModeShot shot = GetParam();
    auto owner = MakeList(clock, shot.mode, kListStripes);
    ShowRow(owner->List(), kShownRow);
    Settle();
    UpdateWindow(owner->List());
    const int top = static_cast<int>(SendMessageW(owner->List(), LVM_GETTOPINDEX, 0, 0));
    EXPECT_LE(top, kShownRow);
    EXPECT_GE(top + SendMessageW(owner->List(), LVM_GETCOUNTPERPAGE, 0, 0), kShownRow + 2);
    EXPECT_TRUE(testing_support::GalleryShot(shot.name));
}

INSTANTIATE_TEST_SUITE_P(TouchList, TouchListGallery,
                         testing::Values(ModeShot{kViewDetails, L"touchlist-details"},
                                         ModeShot{kViewTiles, L"touchlist-tiles"},
                                         ModeShot{kViewSmallIcons, L"touchlist-smallicons"},
                                         ModeShot{kViewLargeIcons, L"touchlist-largeicons"},
                                         ModeShot{kViewThumbnails, L"touchlist-thumbnails"}));

TEST(TouchListGalleryShots, FlingCaughtInFlight) {
    ManualClock clock(500);
    auto owner = MakeList(clock, kViewDetails, kListNoContextMenu | kListStripes);
    HWND list = owner->List();
    RECT view{};
    SendMessageW(list, LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(&view));
    const int x = (view.left + view.right) / 2, y = view.bottom - 10;
    // A quick swipe up: 40 pixels in 40 ms after the start.
    const struct {
        UINT message;
        int y;
        DWORD tick;
    } steps[] = {{WM_LBUTTONDOWN, y, 1000}, {WM_MOUSEMOVE, y - 20, 1020}, {WM_MOUSEMOVE, y - 40, 1040},
                 {WM_MOUSEMOVE, y - 60, 1060}, {WM_LBUTTONUP, y - 60, 1060}};
    for (const auto& step : steps) {
        PostMessageW(owner->Owner(), ListOwner::kSetClock, step.tick, 0);
        PostMessageW(list, step.message, step.message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, step.y));
    }
    int frames = 0, last = -1, shotAt = -1;
    bool written = true;
    clock.OnGiveWay([&] {
        POINT origin{};
        SendMessageW(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
        if (origin.y != last) ++frames, last = origin.y;
        if (frames == 6 && shotAt < 0) {
            shotAt = origin.y;
            written = testing_support::GalleryShot(L"touchlist-fling");
        }
    });
    Settle();
    clock.OnGiveWay(nullptr);
    EXPECT_TRUE(written);
    ASSERT_GT(shotAt, 0);
    POINT origin{};
    SendMessageW(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
    EXPECT_GT(origin.y, shotAt); // the picture was taken while it still moved
}

TEST(TouchListGalleryShots, FilterWithNoMatches) {
    ManualClock clock(500);
    auto owner = MakeList(clock, kViewDetails, 0);
    for (wchar_t c : std::wstring(L"xyz")) SendMessageW(owner->List(), WM_CHAR, c, 0);
    Settle();
    UpdateWindow(owner->List());
    EXPECT_EQ(SendMessageW(owner->List(), LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_TRUE(testing_support::GalleryShot(L"touchlist-nomatches"));
}

TEST(TouchListGalleryShots, FilterHighlightsTheMatch) {
    ManualClock clock(500);
    auto owner = MakeList(clock, kViewDetails, kListStripes);
    for (wchar_t c : std::wstring(L"port")) SendMessageW(owner->List(), WM_CHAR, c, 0);
    Settle();
    UpdateWindow(owner->List());
    EXPECT_GT(SendMessageW(owner->List(), LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_TRUE(testing_support::GalleryShot(L"touchlist-filter"));
}

TEST(TouchListGalleryShots, LetterStripWithItsBubble) {
    ManualClock clock(500);
    auto owner = MakeList(clock, kViewDetails, kListSkinnedBars | kListStripes);
    HWND list = owner->List();
    EXPECT_EQ(SendMessageW(list, kMsgSetIndexSource, 0, reinterpret_cast<LPARAM>(owner.get())), 1);
    // The taller of the two bars is the vertical one.
    HWND bar = nullptr;
    for (HWND child = FindWindowExW(list, nullptr, kSkinnedBarClass, nullptr); child;
         child = FindWindowExW(list, child, kSkinnedBarClass, nullptr)) {
        RECT rect;
        GetWindowRect(child, &rect);
        if (rect.bottom - rect.top > rect.right - rect.left) bar = child;
    }
    ASSERT_NE(bar, nullptr);
    Settle();
    ASSERT_TRUE(IsWindowVisible(bar));
    RECT track;
    GetClientRect(bar, &track);
    // A finger on the strip two thirds down: the bubble shows its letter and the list jumps there.
    const LPARAM point = MAKELPARAM(track.right / 2, track.bottom * 2 / 3);
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, point);
    Settle();
    UpdateWindow(list);
    EXPECT_GT(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
    EXPECT_TRUE(testing_support::GalleryShot(L"touchlist-letterstrip"));
    SendMessageW(bar, WM_LBUTTONUP, 0, point);
    Settle();
}

} // namespace
