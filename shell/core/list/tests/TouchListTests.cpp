// The touch list on the display, driven as a finger would with posted mouse messages and a manual
// clock (the ticks are posted between the mouse messages, so every gesture's timing is known): taps,
// holds, drags, flings and a tap during a fling; the pixels of selection, stripes, check boxes and the
// filter's highlight in colours set through the skin messages; what a scroll asks the owner for; and
// the list-view messages at the edges of their ranges.
#include "list/TouchList.h"

#include "list/ListMetrics.h"
#include "ListOwner.h"
#include "Screenshot.h"
#include "list/SkinColours.h"
#include "list/SkinText.h"
#include "scrollbar/BarProtocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace shell;
using list_testing::ListOwner;
using list_testing::Note;
using list_testing::Pixel;
using touch_testing::ManualClock;

namespace {

// Step holds one mouse message and the tick the manual clock is set to just before that message is
// handled.
struct Step {
    UINT message;
    POINT point;
    DWORD tick;
};

// Settle dispatches until the queue is empty, including messages posted during dispatch, so posted
// gestures, their timers and any repaints run before a test checks the result.
void Settle() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Codes keeps only the codes, in order, so a test can compare the whole sequence of notifications.
std::vector<int> Codes(const std::vector<Note>& notes) {
    std::vector<int> codes;
    for (const Note& note : notes) codes.push_back(note.code);
    return codes;
}

class TouchListTest : public testing::Test {
  protected:
    // The screen rectangle starts at offset, which lets a test place the list away from the
    // screen's corner. Focusing, settling and painting before returning means the first picture is
    // on the screen before a test reads any pixel.
    void Make(int rows, DWORD style = kViewDetails, DWORD extended = 0, POINT offset = {}) {
        RECT screen{offset.x, offset.y, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        m_owner = std::make_unique<ListOwner>(rows, style, &m_clock, screen);
        if (extended) SendMessageW(List(), LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
        SetFocus(List());
        Settle();
        UpdateWindow(List());
    }
    // The owner and its windows go first, then the queue is drained, so nothing posted for this
    // list reaches the next test.
    void TearDown() override {
        m_owner.reset();
        Settle();
    }

    HWND List() const { return m_owner->List(); }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessageW(List(), message, wParam, lParam);
    }
    // LVM_GETITEMRECT reads the wanted part from rect.left on entry. These tests use 2 for the
    // label and 4 for the check box.
    RECT ItemRect(int index, int part = 0) const {
        RECT rect{part, 0, 0, 0};
        Send(LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
        return rect;
    }
    POINT Centre(int index) const {
        const RECT rect = ItemRect(index);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    RECT View() const {
        RECT view{};
        Send(LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(&view));
        return view;
    }
    POINT Origin() const {
        POINT origin{};
        Send(LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
        return origin;
    }
    // kMsgSelectionRange returns the first item of the selection, or -1 when nothing is selected.
    // Given a pointer in wParam, it also writes the last item there.
    int Anchor() const { return static_cast<int>(Send(kMsgSelectionRange)); }

    // The clock post goes ahead of each mouse message, so the list reads that step's tick while
    // handling it. The button-up message carries no button flag, and every other message carries
    // MK_LBUTTON.
    void Post(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            PostMessageW(m_owner->Owner(), ListOwner::kSetClock, step.tick, 0);
            PostMessageW(List(), step.message, step.message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                         MAKELPARAM(step.point.x, step.point.y));
        }
    }
    // A point a quarter above the view's bottom, where a swipe up has room.
    POINT SwipeStart() const {
        const RECT view = View();
        // A view from 0 to 400 gives y = 400 − 100 = 300.
        return {(view.left + view.right) / 2, view.bottom - (view.bottom - view.top) / 4};
    }
    // A swipe up at 120 px/s after a 20-pixel start; the finger lifts `rest` ms after its last move.
    std::vector<Step> FlingUp(DWORD rest) const {
        // The first 20 pixels take 1000 ms and only start the swipe. After that, 12 pixels per 100
        // ms is 120 px/s over four moves, 68 pixels in all.
        const POINT s = SwipeStart();
        return {{WM_LBUTTONDOWN, s, 1000},
                {WM_MOUSEMOVE, {s.x, s.y - 20}, 2000},
                {WM_MOUSEMOVE, {s.x, s.y - 32}, 2100},
                {WM_MOUSEMOVE, {s.x, s.y - 44}, 2200},
                {WM_MOUSEMOVE, {s.x, s.y - 56}, 2300},
                {WM_MOUSEMOVE, {s.x, s.y - 68}, 2400},
                {WM_LBUTTONUP, {s.x, s.y - 68}, 2400 + rest}};
    }
    // The list's part of the screen.
    std::vector<uint32_t> Picture() const {
        RECT rect;
        GetClientRect(List(), &rect);
        // Two points, the rectangle's corners, are mapped to the screen, because CaptureScreen's
        // pixels are addressed in screen coordinates.
        MapWindowPoints(List(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
        const testing_support::Shot shot = testing_support::CaptureScreen();
        std::vector<uint32_t> pixels;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) pixels.push_back(shot.At(x, y));
        return pixels;
    }
    uint32_t ScreenPixel(POINT client) const {
        ClientToScreen(List(), &client);
        return testing_support::CaptureScreen().At(client.x, client.y);
    }
    // How many pixels of `rect` (client coordinates) have `colour`.
    int CountColour(RECT rect, COLORREF colour) const {
        // Pixel converts the COLORREF to the form the captured screen holds, so colours compare
        // exactly.
        MapWindowPoints(List(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
        const testing_support::Shot shot = testing_support::CaptureScreen();
        int found = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) found += shot.At(x, y) == Pixel(colour);
        return found;
    }
    // CountWhere takes a predicate for tolerant matches, where an exact colour would miss smoothed
    // pixels.
    template <typename Test> int CountWhere(RECT rect, Test test) const {
        MapWindowPoints(List(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
        const testing_support::Shot shot = testing_support::CaptureScreen();
        int found = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) found += test(shot.At(x, y)) ? 1 : 0;
        return found;
    }
    // A return of 1 means the slot exists and took the colour.
    void SetColour(int slot, COLORREF colour) { ASSERT_EQ(Send(kMsgSetSkinColour, slot, colour), 1); }

    ManualClock m_clock{500};
    std::unique_ptr<ListOwner> m_owner;
};

// ---- The finger

TEST_F(TouchListTest, TapSelectsTheItemAndReportsIt) {
    Make(1000);
    const POINT point = Centre(3);
    // A tap without movement yields changing, changed and tap, in that order, all for item 3, and
    // no scroll notification.
    Post({{WM_LBUTTONDOWN, point, 1000}, {WM_LBUTTONUP, point, 1100}});
    Settle();
    EXPECT_EQ(Anchor(), 3);
    EXPECT_EQ(Codes(m_owner->notes), (std::vector<int>{kNotifySelectionChanging, kNotifySelectionChanged, kNotifyTap}));
    for (const Note& note : m_owner->notes) EXPECT_EQ(note.item, 3);
    EXPECT_TRUE(m_owner->scrollKinds.empty());
}

TEST_F(TouchListTest, RefusedSelectionChangeKeepsTheOldOne) {
    Make(100);
    // The owner refuses at the changing notification, so neither changed nor tap follows and the
    // selection stays empty.
    m_owner->refuseSelection = true;
    Post({{WM_LBUTTONDOWN, Centre(2), 1000}, {WM_LBUTTONUP, Centre(2), 1100}});
    Settle();
    EXPECT_EQ(Anchor(), -1);
    EXPECT_EQ(Codes(m_owner->notes), (std::vector<int>{kNotifySelectionChanging}));
}

TEST_F(TouchListTest, TapsInCheckModeToggleChecksAndCountThem) {
    Make(100, kViewDetails, kListCheckMode);
    // Item 3 is tapped twice, so its check cancels and {5, 7} remain. The selected count follows
    // the checks, and check mode reports no taps.
    for (int item : {3, 5, 3, 7}) {
        Post({{WM_LBUTTONDOWN, Centre(item), 1000}, {WM_LBUTTONUP, Centre(item), 1100}});
        Settle();
    }
    EXPECT_EQ(m_owner->checked, (std::set<int>{5, 7}));
    EXPECT_EQ(Send(LVM_GETSELECTEDCOUNT), 2);
    EXPECT_TRUE(m_owner->NotesOf(kNotifyTap).empty());
    // A refused toggle changes neither the owner's marks nor the count.
    m_owner->acceptChecks = false;
    // With the owner refusing, the tap on item 9 leaves the count at 2.
    Post({{WM_LBUTTONDOWN, Centre(9), 1000}, {WM_LBUTTONUP, Centre(9), 1100}});
    Settle();
    EXPECT_EQ(Send(LVM_GETSELECTEDCOUNT), 2);
}

TEST_F(TouchListTest, HoldAsksForTheContextMenuInScreenCoordinates) {
    // The list starts at (7, 11) on the screen, so the note's point must be the client point moved
    // by 7 and 11.
    Make(100, kViewDetails, 0, {7, 11});
    const POINT point = Centre(4);
    Post({{WM_LBUTTONDOWN, point, 1000}});
    Settle(); // the hold is recognised after half a second of real time
    Post({{WM_LBUTTONUP, point, 3000}});
    Settle();
    const std::vector<Note> menus = m_owner->NotesOf(kNotifyContextMenu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].item, 4);
    EXPECT_EQ(menus[0].point.x, point.x + 7);
    EXPECT_EQ(menus[0].point.y, point.y + 11);
    EXPECT_TRUE(m_owner->NotesOf(kNotifyTap).empty());
}

TEST_F(TouchListTest, LongPressThatMovedALittleAlsoAsksForTheContextMenu) {
    Make(100);
    // Far enough to end the platform's hold, not far enough to start a swipe.
    HDC screen = GetDC(nullptr);
    // At 96 dpi the step is 5 × 1 + 1 = 6 pixels, and at 192 dpi it is 5 × 2 + 1 = 11.
    const int step = 5 * std::max(1, GetDeviceCaps(screen, LOGPIXELSY) / 96) + 1;
    ReleaseDC(nullptr, screen);
    // With a one-pixel border the limit is 10, so 6 passes and 11 skips.
    if (step > 10 * GetSystemMetrics(SM_CXBORDER)) GTEST_SKIP() << "no such move at this density";
    const POINT point = Centre(6);
    // The finger lifts 450 ms after the press here and 100 ms after it in the second touch; only
    // the longer touch asks for the menu.
    Post({{WM_LBUTTONDOWN, point, 1000},
          {WM_MOUSEMOVE, {point.x + step, point.y}, 1100},
          {WM_LBUTTONUP, {point.x + step, point.y}, 1450}});
    Settle();
    const std::vector<Note> menus = m_owner->NotesOf(kNotifyContextMenu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].item, 6);
    EXPECT_TRUE(m_owner->NotesOf(kNotifyTap).empty());
    // Released sooner, the same touch is a tap.
    Post({{WM_LBUTTONDOWN, point, 2000},
          {WM_MOUSEMOVE, {point.x + step, point.y}, 2050},
          {WM_LBUTTONUP, {point.x + step, point.y}, 2100}});
    Settle();
    EXPECT_EQ(m_owner->NotesOf(kNotifyTap).size(), 1u);
}

TEST_F(TouchListTest, DragScrollsByTheFingersDistance) {
    Make(1000);
    const POINT s = SwipeStart();
    // The first 20 pixels start the swipe without scrolling. The origin ends at 50 − 20 = 30, and
    // item 0 rises by the same 30.
    Post({{WM_LBUTTONDOWN, s, 1000},
          {WM_MOUSEMOVE, {s.x, s.y - 20}, 1100}, // the swipe starts here
          {WM_MOUSEMOVE, {s.x, s.y - 30}, 1200},
          {WM_MOUSEMOVE, {s.x, s.y - 50}, 1300},
          {WM_LBUTTONUP, {s.x, s.y - 50}, 1700}}); // rested: no fling
    Settle();
    EXPECT_EQ(Origin().y, 30);
    // The owner records exactly two scroll kinds, 1 and then 3, and the drag selects nothing.
    EXPECT_EQ(m_owner->scrollKinds, (std::vector<int>{1, 3}));
    EXPECT_EQ(Anchor(), -1);
    const RECT first = ItemRect(0);
    EXPECT_EQ(first.top, View().top - 30);
}

// The fling tests do without the hold: its recogniser takes and releases the capture, and the mouse
// move the system makes of that release waits behind the posted messages, at the real cursor's
// position, where it would pause the fling at once.
TEST_F(TouchListTest, FlingDeceleratesStopsAndLeavesTheSamePictureAsARepaint) {
    // With the window's own bars, with skinned bars beside the view and with skinned bars that lie
    // over it while they show: the moved bits and the exposed strips must add up to the picture.
    const DWORD bars[] = {0, kListSkinnedBars, kListSkinnedBars | kListAutoHideBars};
    DWORD start = 0;
    // The three lists share m_clock. Adding 100000 to each round's ticks keeps the ticks rising
    // from one list to the next.
    for (DWORD bar : bars) {
        SCOPED_TRACE(testing::Message() << "bars " << bar);
        Make(1000, kViewDetails, kListNoContextMenu | bar);
        std::vector<int> positions;
        // Each time the clock gives way, a new origin is recorded, so positions lists the distinct
        // frames of the glide.
        m_clock.OnGiveWay([&] {
            const int y = Origin().y;
            if (positions.empty() || positions.back() != y) positions.push_back(y);
        });
        std::vector<Step> fling = FlingUp(0);
        for (Step& step : fling) step.tick += start;
        start += 100000;
        Post(fling);
        Settle();
        m_clock.OnGiveWay(nullptr);
        ASSERT_FALSE(positions.empty());
        if (positions.back() != Origin().y) positions.push_back(Origin().y); // the last frame yields no more
        ASSERT_GE(positions.size(), 10u);
        // 48 is the finger's 68 pixels less the 20-pixel start; the glide adds 89, so the fling
        // ends at 137.
        EXPECT_EQ(Origin().y, 48 + 89); // 120 px/s decays over 861 ms
        const size_t n = positions.size();
        // Deceleration check: an early frame's step must exceed three times the last frame's step.
        EXPECT_GT(positions[2] - positions[1], 3 * (positions[n - 1] - positions[n - 2]));
        EXPECT_EQ(m_owner->scrollKinds, (std::vector<int>{1, 3}));

        // A full repaint must reproduce, pixel for pixel, what the scrolled bits and exposed
        // strips left on the screen.
        const std::vector<uint32_t> scrolled = Picture();
        RedrawWindow(List(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(scrolled == Picture());
        // Each round destroys its list before the next Make builds another.
        m_owner.reset();
        Settle();
    }
}

TEST_F(TouchListTest, TapDuringAFlingOnlyStopsIt) {
    Make(1000, kViewDetails, kListNoContextMenu);
    bool tapped = false;
    int frames = 0, last = -1;
    const POINT item = Centre(2);
    HWND list = List();
    // After the eighth distinct frame, a press and release on item 2 are posted once, while the
    // glide is still running.
    m_clock.OnGiveWay([&] {
        const int y = Origin().y;
        if (y != last) ++frames, last = y;
        if (tapped || frames < 8) return;
        tapped = true;
        PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.x, item.y));
        PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(item.x, item.y));
    });
    Post(FlingUp(0));
    Settle();
    m_clock.OnGiveWay(nullptr);
    ASSERT_TRUE(tapped);
    const int stopped = Origin().y;
    // Below 137, where an undisturbed fling ends. Nothing is selected and no tap is reported, and
    // a further Settle leaves the origin where the tap stopped it.
    EXPECT_LT(stopped, 137);
    EXPECT_EQ(Anchor(), -1);
    EXPECT_TRUE(m_owner->NotesOf(kNotifySelectionChanging).empty());
    EXPECT_TRUE(m_owner->NotesOf(kNotifyTap).empty());
    Settle();
    EXPECT_EQ(Origin().y, stopped);
}

TEST_F(TouchListTest, HeaderTapReportsTheColumnAndADragOnItsEdgeResizesIt) {
    Make(100);
    // The header lies above the view, so half the view's top falls inside it.
    const int headerY = View().top / 2;
    // The name column ends one border unit right of the name's label.
    const int boundary = ItemRect(0, 2).right + BorderUnit();
    // sizeMiddle is the middle of column 1, away from either edge, so the tap is a column click
    // and not a resize.
    const int sizeMiddle = boundary + static_cast<int>(Send(LVM_GETCOLUMNWIDTH, 1)) / 2;
    Post({{WM_LBUTTONDOWN, {sizeMiddle, headerY}, 1000}, {WM_LBUTTONUP, {sizeMiddle, headerY}, 1100}});
    Settle();
    const std::vector<Note> clicks = m_owner->NotesOf(kNotifyColumnClick);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].subItem, 1);

    // Pressed 2 pixels inside the edge and dragged 30 pixels left: the edge follows the finger.
    EXPECT_EQ(Send(LVM_GETCOLUMNWIDTH, 0), -1); // a share of the width until then
    Post({{WM_LBUTTONDOWN, {boundary - 2, headerY}, 2000},
          {WM_MOUSEMOVE, {boundary - 12, headerY}, 2050},
          {WM_MOUSEMOVE, {boundary - 32, headerY}, 2100},
          {WM_LBUTTONUP, {boundary - 32, headerY}, 2150}});
    Settle();
    // The edge moved 30 pixels with the finger, so column 0 now has the explicit width boundary −
    // 30. The label's edge follows it, and the drag adds no column click.
    EXPECT_EQ(Send(LVM_GETCOLUMNWIDTH, 0), boundary - 30);
    EXPECT_EQ(ItemRect(0, 2).right + BorderUnit(), boundary - 30);
    EXPECT_EQ(m_owner->NotesOf(kNotifyColumnClick).size(), 1u);
}

TEST_F(TouchListTest, WithTapOnlySelectingADoubleTapOpens) {
    Make(100, kViewDetails, kListTapOnlySelects);
    const POINT point = Centre(4);
    // With kListTapOnlySelects, one tap selects item 4 without a tap note; two taps 100 ms apart
    // give a single open for item 4.
    Post({{WM_LBUTTONDOWN, point, 1000}, {WM_LBUTTONUP, point, 1050}});
    Settle(); // the wait for a second press ends after 200 ms of real time
    EXPECT_EQ(Anchor(), 4);
    EXPECT_TRUE(m_owner->NotesOf(kNotifyTap).empty());
    Post({{WM_LBUTTONDOWN, point, 2000}, {WM_LBUTTONUP, point, 2050}, {WM_LBUTTONDOWN, point, 2100},
          {WM_LBUTTONUP, point, 2150}});
    Settle();
    const std::vector<Note> opens = m_owner->NotesOf(kNotifyOpen);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].item, 4);
}

TEST_F(TouchListTest, SidewaysDragFromAnItemSelectsARange) {
    Make(100, kViewDetails, kListDragSelects | kListNoContextMenu);
    const POINT from = Centre(2), to = Centre(5);
    // Moving 20 pixels sideways first starts a range rather than a scroll. Ending on item 5's row
    // selects items 2 to 5 (4 items), keeps the origin at 0, and reports one note with item 5 and
    // the start, 2, in lParam.
    Post({{WM_LBUTTONDOWN, from, 1000},
          {WM_MOUSEMOVE, {from.x + 20, from.y}, 1050}, // sideways: a range, not a scroll
          {WM_MOUSEMOVE, {from.x + 20, to.y}, 1100},
          {WM_LBUTTONUP, {from.x + 20, to.y}, 1150}});
    Settle();
    int end = -1;
    EXPECT_EQ(Send(kMsgSelectionRange, reinterpret_cast<WPARAM>(&end)), 2);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(Send(LVM_GETSELECTEDCOUNT), 4);
    EXPECT_EQ(Origin().y, 0);
    const std::vector<Note> ranges = m_owner->NotesOf(kNotifyRangeDragged);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].item, 5);
    EXPECT_EQ(ranges[0].lParam, 2);
}

TEST_F(TouchListTest, BarCommandsScrollAndAskTheOwnerForPositions) {
    Make(1000);
    const RECT cell = ItemRect(0);
    const int rowHeight = cell.bottom - cell.top;
    BarRecord record{0, 0};
    // Each command passes a BarRecord pointer and region bits and returns the origin that results.
    // kRegionItem brings the item to the top, so item 300 gives 300 rows of height.
    auto command = [&](int32_t first, int32_t second, LPARAM bits) {
        record = {first, second};
        Send(kMsgBarCommand, reinterpret_cast<WPARAM>(&record), bits);
        return Origin().y;
    };
    EXPECT_EQ(command(300, 0, kRegionItem), 300 * rowHeight);
    const int end = command(0, 0, kRegionAfter);
    EXPECT_GT(end, 900 * rowHeight);
    EXPECT_EQ(command(0, 0, kRegionBefore), 0);
    // A percentage: the owner says which item lies there (half of 999 is item 499).
    EXPECT_EQ(command(0, 50, kRegionPercent | kLabelSize), 499 * rowHeight);
    const std::vector<Note> queries = m_owner->NotesOf(kNotifyPositionQuery);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].item, 50);
    // The end of a bar touch leaves the position where the query put it.
    EXPECT_EQ(command(0, 0, kBarTouchEnded), 499 * rowHeight);
    // Without skinned bars there is no strip to give a source to.
    EXPECT_EQ(Send(kMsgSetIndexSource, 0, 0), 0);
}

TEST_F(TouchListTest, AutoHiddenBarsGoWhenTheTimerFiresAndComeBackWithScrolling) {
    Make(1000, kViewDetails, kListAutoHideBars);
    // The style bit WS_VSCROLL stands for the bars being shown. The hide timer clears it, and a
    // 60-pixel drag sets it again.
    ASSERT_TRUE(GetWindowLongW(List(), GWL_STYLE) & WS_VSCROLL);
    Send(WM_TIMER, kBarHideTimer);
    EXPECT_FALSE(GetWindowLongW(List(), GWL_STYLE) & WS_VSCROLL);
    const POINT s = SwipeStart();
    Post({{WM_LBUTTONDOWN, s, 1000}, {WM_MOUSEMOVE, {s.x, s.y - 30}, 1100}, {WM_MOUSEMOVE, {s.x, s.y - 60}, 1200},
          {WM_LBUTTONUP, {s.x, s.y - 60}, 1700}});
    Settle();
    EXPECT_EQ(m_owner->scrollKinds, (std::vector<int>{1, 3}));
    EXPECT_TRUE(GetWindowLongW(List(), GWL_STYLE) & WS_VSCROLL);
}

// ---- Pixels

TEST_F(TouchListTest, SelectionStripesAndCheckBoxesUseTheSkinColours) {
    Make(60, kViewDetails, kListStripes | kListCheckMode);
    const COLORREF row = RGB(230, 240, 250), striped = RGB(250, 235, 215), focused = RGB(0, 128, 64),
                   unfocused = RGB(160, 160, 96), text = RGB(20, 20, 20);
    // Items 0 and 2 show the row colour, item 3 the striped colour, and the selected item 1 the
    // focused colour. Item 2 is checked, not selected. Each pixel is sampled one line below the
    // cell's top, in its middle.
    SetColour(listslot::kRow, row);
    SetColour(listslot::kStripedRow, striped);
    SetColour(listslot::kFocused, focused);
    SetColour(listslot::kUnfocused, unfocused);
    SetColour(listslot::kText, text);
    m_owner->checked = {2};
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED;
    ASSERT_TRUE(Send(LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state)));
    SetFocus(List());
    UpdateWindow(List());
    auto top = [&](int item) {
        const RECT cell = ItemRect(item);
        return ScreenPixel({(cell.left + cell.right) / 2, cell.top + 1});
    };
    EXPECT_EQ(top(0), Pixel(row));
    EXPECT_EQ(top(1), Pixel(focused));
    EXPECT_EQ(top(2), Pixel(row));
    EXPECT_EQ(top(3), Pixel(striped));
    // The checked item's box holds a tick in the text colour; an unchecked one only its frame.
    const int tick = CountColour(ItemRect(2, 4), text), frame = CountColour(ItemRect(0, 4), text);
    EXPECT_GT(frame, 0);
    // The tick must add more than 8 text-coloured pixels over the bare frame.
    EXPECT_GT(tick, frame + 8);
    // Without the focus the selection takes the other colour.
    SetFocus(m_owner->Owner());
    UpdateWindow(List());
    EXPECT_EQ(top(1), Pixel(unfocused));
}

TEST_F(TouchListTest, OwnerFillReplacesTheItemsColour) {
    // With kStyleOwnerFill, the owner's fills map gives item 2 its colour; items absent from the
    // map keep the background slot's colour.
    Make(30, kViewDetails | kStyleOwnerFill);
    SetColour(listslot::kBackground, RGB(240, 240, 200));
    m_owner->fills[2] = RGB(200, 0, 100);
    InvalidateRect(List(), nullptr, FALSE);
    UpdateWindow(List());
    auto top = [&](int item) {
        const RECT cell = ItemRect(item);
        return ScreenPixel({(cell.left + cell.right) / 2, cell.top + 1});
    };
    EXPECT_EQ(top(1), Pixel(RGB(240, 240, 200))); // left alone: the control's own colour
    EXPECT_EQ(top(2), Pixel(RGB(200, 0, 100)));
}

TEST_F(TouchListTest, SkinFileSetsTheSlotsItNames) {
    Make(30);
    // The message returns 1 here. Background and Text change, the unknown key is skipped, and the
    // bad StrippedRow leaves its colour as it was before.
    SkinText skin("[ListControl]\nBackground=#102030\nText=rgb(1-2-3)\nNoSuchKey=#FFFFFF\nStrippedRow=bad\n");
    const COLORREF striped = static_cast<COLORREF>(Send(kMsgGetSkinColour, listslot::kStripedRow));
    EXPECT_EQ(Send(kMsgApplySkin, reinterpret_cast<WPARAM>(static_cast<TouchListSkin*>(&skin))), 1);
    EXPECT_EQ(static_cast<COLORREF>(Send(kMsgGetSkinColour, listslot::kBackground)), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(static_cast<COLORREF>(Send(kMsgGetSkinColour, listslot::kText)), RGB(1, 2, 3));
    EXPECT_EQ(static_cast<COLORREF>(Send(kMsgGetSkinColour, listslot::kStripedRow)), striped);
    UpdateWindow(List());
    const RECT view = View();
    // A pixel near the view's bottom-right corner shows the background drawn in the new colour.
    EXPECT_EQ(ScreenPixel({view.right - 2, view.bottom - 2}), Pixel(RGB(0x10, 0x20, 0x30)));
}

TEST_F(TouchListTest, FilterHighlightsTheMatchAndShowsWhenNothingMatches) {
    Make(200);
    const COLORREF highlight = RGB(0, 0, 200), highlightText = RGB(255, 255, 0);
    SetColour(listslot::kFocused, highlight);
    SetColour(listslot::kSelectedText, highlightText);
    for (wchar_t c : std::wstring(L"tes")) Send(WM_CHAR, c);
    UpdateWindow(List());
    const std::vector<Note> changes = m_owner->NotesOf(kNotifyFilterChanged);
    // Each of the three typed characters sends one filter note; the last note's item is the match
    // count, which the item count then equals.
    ASSERT_EQ(changes.size(), 3u);
    const int matches = changes.back().item;
    ASSERT_GT(matches, 0);
    EXPECT_EQ(Send(LVM_GETITEMCOUNT), matches);
    // "Notes 0…": the match starts after "No", inside the label, not at its left edge.
    RECT label = ItemRect(0, 2);
    const int middle = (label.top + label.bottom) / 2;
    int first = -1;
    // Rows 4 pixels above and below the label's middle are scanned for the first highlight pixel,
    // which must lie more than 4 pixels inside the label.
    for (int x = label.left; x < label.right && first < 0; ++x)
        if (ScreenPixel({x, middle - 4}) == Pixel(highlight) || ScreenPixel({x, middle + 4}) == Pixel(highlight)) first = x;
    EXPECT_GT(first, label.left + 4);
    EXPECT_GT(CountColour(label, highlightText), 0);

    // Nothing matches: the text with the filter, centred, in the highlight colours.
    ASSERT_EQ(Send(kMsgSetFilter, reinterpret_cast<WPARAM>(L"zzz")), 1);
    UpdateWindow(List());
    EXPECT_EQ(Send(LVM_GETITEMCOUNT), 0);
    const RECT view = View();
    const RECT middleBand{view.left, (view.top + view.bottom) / 2 - 20, view.right, (view.top + view.bottom) / 2 + 20};
    // When nothing matches, the band 20 pixels around the view's middle holds the highlight, while
    // the top 10 rows hold none of it.
    EXPECT_GT(CountColour(middleBand, highlight), 100);
    // The text is drawn smoothed: count the yellowish pixels, not exact ones.
    EXPECT_GT(CountWhere(middleBand, [](uint32_t p) { return (p >> 16) > 0x80 && (p & 0xFF) < 0x80; }), 20);
    EXPECT_EQ(CountColour(RECT{view.left, view.top, view.right, view.top + 10}, highlight), 0);
}

TEST_F(TouchListTest, FilterHoldsFortySevenCharacters) {
    Make(20);
    const std::wstring full(kFilterMaxChars, L'q');
    // One character over kFilterMaxChars is refused with 0 and no note; exactly kFilterMaxChars is
    // accepted with one note.
    EXPECT_EQ(Send(kMsgSetFilter, reinterpret_cast<WPARAM>((full + L"q").c_str())), 0);
    EXPECT_TRUE(m_owner->NotesOf(kNotifyFilterChanged).empty());
    EXPECT_EQ(Send(kMsgSetFilter, reinterpret_cast<WPARAM>(full.c_str())), 1);
    EXPECT_EQ(m_owner->NotesOf(kNotifyFilterChanged).size(), 1u);
    Send(WM_CHAR, L'q'); // a 48th character typed is refused too
    EXPECT_EQ(m_owner->NotesOf(kNotifyFilterChanged).size(), 1u);
    // Backspace shortens the filter and sends a note; a null filter clears it and brings back all
    // 20 items.
    Send(WM_CHAR, VK_BACK);
    EXPECT_EQ(m_owner->NotesOf(kNotifyFilterChanged).size(), 2u);
    EXPECT_EQ(Send(kMsgSetFilter, 0), 1); // null clears
    EXPECT_EQ(Send(LVM_GETITEMCOUNT), 20);
}

// ---- What scrolling asks the owner for

TEST_F(TouchListTest, PagePaintAndOneRowScrollAskOnlyForWhatShows) {
    Make(100000);
    const int perPage = static_cast<int>(Send(LVM_GETCOUNTPERPAGE));
    m_owner->requestedItems.clear();
    InvalidateRect(List(), nullptr, FALSE);
    UpdateWindow(List());
    // A paint asks for one page of items, or one more for a partly shown row.
    EXPECT_GE(static_cast<int>(m_owner->requestedItems.size()), perPage);
    EXPECT_LE(static_cast<int>(m_owner->requestedItems.size()), perPage + 1);

    m_owner->requestedItems.clear();
    Send(WM_VSCROLL, SB_LINEDOWN);
    const RECT cell = ItemRect(0);
    const int rowHeight = cell.bottom - cell.top;
    // One line down moves the origin by one row height. Every item asked for afterwards must meet
    // the strip exposed at the bottom, so rows already on the screen are not asked for again.
    EXPECT_EQ(Origin().y, rowHeight);
    const RECT view = View();
    const RECT strip{view.left, view.bottom - rowHeight, view.right, view.bottom};
    ASSERT_FALSE(m_owner->requestedItems.empty());
    for (int item : m_owner->requestedItems) {
        RECT rect = ItemRect(item), common;
        EXPECT_TRUE(IntersectRect(&common, &rect, &strip)) << "item " << item << " was not exposed";
    }
}

// ---- Keys

TEST_F(TouchListTest, ArrowsMoveTheSelectionAndLeftOnTheFirstItemAsksForTheParentOnce) {
    Make(100);
    Send(WM_KEYDOWN, VK_DOWN);
    // The first VK_LEFT moves from item 1 to item 0. Only the second, on item 0, asks for the
    // parent; the third has bit 30 set, marking a repeat.
    EXPECT_EQ(Anchor(), 0); // nothing was focused: the first item
    Send(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(Anchor(), 1);
    Send(WM_KEYDOWN, VK_LEFT); // details: a page up, clamped to the first item
    EXPECT_EQ(Anchor(), 0);
    Send(WM_KEYDOWN, VK_LEFT);
    Send(WM_KEYDOWN, VK_LEFT, 1 << 30); // held: no second request
    EXPECT_EQ(m_owner->NotesOf(kNotifyGoToParent).size(), 1u);
    Send(WM_KEYDOWN, VK_RETURN);
    const std::vector<Note> enters = m_owner->NotesOf(kNotifyEnter);
    ASSERT_EQ(enters.size(), 1u);
    EXPECT_EQ(enters[0].item, 0);
    // DLGC_WANTALLKEYS makes a dialog pass every key, Return included, to the list.
    EXPECT_EQ(Send(WM_GETDLGCODE), DLGC_WANTALLKEYS);
}

// ---- Messages at the edges

TEST_F(TouchListTest, NextItemStaysInsideTheSelectionAndTheCount) {
    Make(100);
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED;
    // Index -1 applies the state to every item, so all 100 are selected.
    Send(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(Send(LVM_GETSELECTEDCOUNT), 100);
    struct Case {
        int count;
        int after;
        int next;
    } cases[] = {{100, -1, 0}, {100, 5, 6}, {100, 98, 99}, {100, 99, -1}, {100, 500, -1},
                 {20, 18, 19}, {20, 19, -1}, {20, 50, -1}, {0, -1, -1}};
    for (const Case& c : cases) {
        // The count is set only when it differs. After shrinking to 20, GETNEXTITEM stops at item
        // 19 and gives -1 past the count or with no items.
        if (Send(LVM_GETITEMCOUNT) != c.count) Send(LVM_SETITEMCOUNT, c.count);
        EXPECT_EQ(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(c.after), LVNI_SELECTED), c.next)
            << "count " << c.count << " after " << c.after;
    }
}

TEST_F(TouchListTest, ShrinkingTheCountClampsThePositionAndTheFocus) {
    Make(1000);
    Send(LVM_ENSUREVISIBLE, 999);
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED;
    Send(LVM_SETITEMSTATE, 999, reinterpret_cast<LPARAM>(&state));
    ASSERT_GT(Origin().y, 0);
    Send(LVM_SETITEMCOUNT, 30);
    const int perPage = static_cast<int>(Send(LVM_GETCOUNTPERPAGE));
    const RECT cell = ItemRect(0);
    // For example, with 12 rows per page and 40-pixel rows, the origin may be at most (30 − 12) ×
    // 40 = 720.
    EXPECT_LE(Origin().y, std::max(0, 30 - perPage) * static_cast<int>(cell.bottom - cell.top));
    // The focus moves from 999 to the new last item, 29, while the selection of item 999 is
    // dropped.
    EXPECT_EQ(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 29);
    EXPECT_EQ(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
    // The last item is still reachable and the picture shows it.
    EXPECT_LT(ItemRect(29).top, View().bottom);
}

TEST_F(TouchListTest, ShortListNeverScrollsAwayFromTheTop) {
    Make(3);
    // Three rows fit in the view, so jumping to the end, the wheel and a 40-pixel drag all leave
    // the origin at 0.
    Send(LVM_ENSUREVISIBLE, 2);
    Send(WM_VSCROLL, SB_BOTTOM);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA));
    EXPECT_EQ(Origin().y, 0);
    const POINT s = SwipeStart();
    Post({{WM_LBUTTONDOWN, s, 1000}, {WM_MOUSEMOVE, {s.x, s.y - 40}, 1100}, {WM_LBUTTONUP, {s.x, s.y - 40}, 1150}});
    Settle();
    EXPECT_EQ(Origin().y, 0);
}

TEST_F(TouchListTest, ColumnsSkinSlotsAndViewModesRefuseWhatIsOutOfRange) {
    Make(50);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 30;
    // Inserting at 7 is refused, 3 and 4 are accepted and return their index, and a sixth column
    // is refused.
    EXPECT_EQ(Send(LVM_INSERTCOLUMNW, 7, reinterpret_cast<LPARAM>(&column)), -1);
    EXPECT_EQ(Send(LVM_INSERTCOLUMNW, 3, reinterpret_cast<LPARAM>(&column)), 3);
    EXPECT_EQ(Send(LVM_INSERTCOLUMNW, 4, reinterpret_cast<LPARAM>(&column)), 4);
    EXPECT_EQ(Send(LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)), -1); // a sixth
    column.cx = 0;
    EXPECT_TRUE(Send(LVM_DELETECOLUMN, 4));
    EXPECT_EQ(Send(LVM_INSERTCOLUMNW, 4, reinterpret_cast<LPARAM>(&column)), 4);
    // A column inserted with width 0 gets width 5.
    EXPECT_EQ(Send(LVM_GETCOLUMNWIDTH, 4), 5);

    for (WPARAM slot : {WPARAM{10}, WPARAM{0x2000000 | 10}, WPARAM{0xFF}}) {
        // Slot numbers outside the list table are refused through the messages too, while the text
        // slot is accepted.
        EXPECT_EQ(Send(kMsgSetSkinColour, slot, RGB(1, 2, 3)), 0) << slot;
        EXPECT_EQ(static_cast<COLORREF>(Send(kMsgGetSkinColour, slot)), CLR_INVALID) << slot;
    }
    EXPECT_EQ(Send(kMsgSetSkinColour, listslot::kText, RGB(1, 2, 3)), 1);
    EXPECT_EQ(static_cast<COLORREF>(Send(kMsgGetSkinColour, listslot::kText)), RGB(1, 2, 3));

    // Each mode lays the items out and finds them again under the finger.
    for (DWORD mode : {kViewDetails, kViewTiles, kViewSmallIcons, kViewLargeIcons, kViewThumbnails}) {
        // The first setting repeats the details mode Make chose, so only the other four changes
        // send a view-mode note. In every mode the centre of item 2 hits its icon.
        SetWindowLongW(List(), GWL_STYLE, (GetWindowLongW(List(), GWL_STYLE) & ~kViewModeMask) | mode);
        LVHITTESTINFO hit{};
        hit.pt = Centre(2);
        EXPECT_EQ(Send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2) << mode;
        EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMICON)) << mode;
    }
    EXPECT_EQ(m_owner->NotesOf(kNotifyViewModeChanging).size(), 4u);
}

TEST_F(TouchListTest, ZeroWidthWindowDividesNothing) {
    ManualClock clock;
    // The list is built directly with its own clock and a zero-size rectangle. Items per page
    // stays at least 1, a hit test finds nothing, and ensuring visibility and painting must still
    // return.
    TouchListCreateParams params{sizeof(params), &clock};
    HWND list = CreateTouchList(WS_POPUP | WS_VISIBLE | kViewLargeIcons, RECT{0, 0, 0, 0}, nullptr, 0, &params);
    ASSERT_NE(list, nullptr);
    SendMessageW(list, LVM_SETITEMCOUNT, 100, 0);
    EXPECT_GE(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), 1);
    LVHITTESTINFO hit{};
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    SendMessageW(list, LVM_ENSUREVISIBLE, 99, 0);
    UpdateWindow(list);
    DestroyWindow(list);
}

} // namespace
