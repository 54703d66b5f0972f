// The touch window base on the display: a minimal window built on it, driven with posted mouse
// messages and a manual clock (posted between the mouse messages, so that every tick is known): a tap,
// a drag that scrolls the painted content by the finger's distance, a fling that decelerates and
// stops, a tap during a fling that only stops it, the scroll bar, and the ends of the nested loop
// (the application quitting, the window destroyed under it).
#include "touch/TouchScrollWindow.h"

#include "ManualClock.h"
#include "Screenshot.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace shell;
using touch_testing::ManualClock;

namespace {

constexpr UINT kSetClock = WM_APP + 1;    // wParam: the tick from now on
constexpr UINT kDestroySelf = WM_APP + 2;
constexpr int kRowHeight = 20;
constexpr int kContentHeight = 2000;
constexpr RECT kFrame{20, 20, 220, 300}; // 200x280 on the 240x320 desktop

// Content of alternating black and white rows, 20 pixels high, scrolled by the position. Records
// what the base reports: gesture flags, accepted positions, scrolling notices, taps that selected.
class TestTouchWindow final : public TouchScrollWindow {
  public:
    explicit TestTouchWindow(ManualClock& clock) : TouchScrollWindow(clock), m_clock(clock) {}

    HWND Make(DWORD extraStyle = 0) {
        HWND window = Create(WS_POPUP | WS_VISIBLE | extraStyle, kFrame, nullptr, 0);
        RECT client;
        GetClientRect(window, &client);
        Scroller().SetView(client);
        Scroller().SetDragLimits({0, 0, client.right, kContentHeight});
        Scroller().SetMaximum(0, kContentHeight - client.bottom);
        return window;
    }

    uint32_t OnGesture(GestureEvent& event) override {
        gestures.push_back(event.flags);
        // As the touch list does: a tap that stopped a movement only stops it.
        if (event.flags == (kGestureEnd | kGestureTap) && !Scroller().PressStoppedMovement()) ++selections;
        return TouchScrollWindow::OnGesture(event);
    }
    bool PositionHook(POINT, PositionKind kind) override {
        if (kind != PositionKind::AboutToMove) notices.push_back(kind);
        return true;
    }
    bool SetPosition(POINT position, bool redrawNow) override {
        const POINT old = Scroller().Position();
        if (!TouchScrollWindow::SetPosition(position, redrawNow)) return false;
        positions.push_back(position.y);
        if (Scroller().Mode() != ScrollMode::None) framePriorities.push_back(GetThreadPriority(GetCurrentThread()));
        ScrollContent(old, position, redrawNow);
        return true;
    }
    void Paint(HDC dc, const RECT* rects, size_t count) override {
        const int top = Scroller().Position().y;
        for (size_t i = 0; i < count; ++i) {
            for (int y = rects[i].top; y < rects[i].bottom;) {
                const int content = y + top;
                const int row = content >= 0 ? content / kRowHeight : (content - kRowHeight + 1) / kRowHeight;
                RECT band{rects[i].left, y, rects[i].right, std::min<int>(rects[i].bottom, (row + 1) * kRowHeight - top)};
                FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(row % 2 ? WHITE_BRUSH : BLACK_BRUSH)));
                y = band.bottom;
            }
        }
    }
    void OnFinalMessage() override {
        if (!deleteWhenDestroyed) return;
        *deleteWhenDestroyed = true;
        delete this;
    }

    std::vector<uint32_t> gestures;
    std::vector<int> positions;
    std::vector<PositionKind> notices;
    std::vector<int> framePriorities;
    int selections = 0;
    bool* deleteWhenDestroyed = nullptr;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kSetClock) {
            m_clock.Set(static_cast<DWORD>(wParam));
            return 0;
        }
        if (message == kDestroySelf) {
            DestroyWindow(Window());
            return 0;
        }
        return TouchScrollWindow::WindowProc(message, wParam, lParam);
    }

  private:
    ManualClock& m_clock;
};

struct Step {
    UINT message;
    int x, y;
    DWORD tick;
};

// Dispatches everything waiting; answers the exit code of a quit message found on the way.
std::optional<int> Settle() {
    std::optional<int> quit;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = static_cast<int>(message.wParam);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return quit;
}

void PostMouse(HWND window, UINT message, int x, int y) {
    PostMessageW(window, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
}

void PostTouch(HWND window, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        PostMessageW(window, kSetClock, step.tick, 0);
        PostMouse(window, step.message, step.x, step.y);
    }
}

// A swipe up at 120 px/s after a 20-pixel start; the finger lifts `rest` ms after its last move.
std::vector<Step> FlingUp(DWORD rest) {
    return {{WM_LBUTTONDOWN, 100, 250, 1000}, {WM_MOUSEMOVE, 100, 230, 2000}, {WM_MOUSEMOVE, 100, 218, 2100},
            {WM_MOUSEMOVE, 100, 206, 2200},   {WM_MOUSEMOVE, 100, 194, 2300}, {WM_MOUSEMOVE, 100, 182, 2400},
            {WM_LBUTTONUP, 100, 182, 2400 + rest}};
}

uint32_t ScreenPixel(HWND window, int x, int y) {
    POINT point{x, y};
    ClientToScreen(window, &point);
    return testing_support::CaptureScreen().At(point.x, point.y);
}

class TouchScrollWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        m_window = new TestTouchWindow(m_clock);
        ASSERT_NE(m_window->Make(), nullptr);
        Settle();
    }
    void TearDown() override {
        delete m_window;
        Settle();
    }

    HWND Window() const { return m_window->Window(); }

    ManualClock m_clock{500};
    TestTouchWindow* m_window = nullptr;
};

TEST_F(TouchScrollWindowTest, TapIsReportedAndMovesNothing) {
    PostTouch(Window(), {{WM_LBUTTONDOWN, 100, 100, 1000}, {WM_LBUTTONUP, 102, 98, 1150}});
    Settle();
    EXPECT_EQ(m_window->gestures, (std::vector<uint32_t>{kGesturePress, kGestureEnd | kGestureTap}));
    EXPECT_EQ(m_window->selections, 1);
    EXPECT_TRUE(m_window->positions.empty());
    EXPECT_EQ(GetFocus(), Window());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TouchScrollWindowTest, DisabledWindowIgnoresPresses) {
    EnableWindow(Window(), FALSE);
    PostTouch(Window(), {{WM_LBUTTONDOWN, 100, 100, 1000}, {WM_LBUTTONUP, 100, 100, 1050}});
    Settle();
    EXPECT_TRUE(m_window->gestures.empty());
}

TEST_F(TouchScrollWindowTest, DragScrollsThePaintedContentByTheFingersDistance) {
    EXPECT_EQ(ScreenPixel(Window(), 10, 5), 0x000000u);
    PostTouch(Window(), {{WM_LBUTTONDOWN, 100, 200, 1000},
                         {WM_MOUSEMOVE, 100, 180, 1100}, // the swipe starts here
                         {WM_MOUSEMOVE, 100, 170, 1200},
                         {WM_MOUSEMOVE, 100, 150, 1300},
                         {WM_LBUTTONUP, 100, 150, 1700}}); // rested: no fling
    Settle();
    EXPECT_EQ(m_window->gestures,
              (std::vector<uint32_t>{kGesturePress, kGestureSwipeStart | kGestureSwipeUp, kGestureMove | kGestureSwipeUp,
                                     kGestureMove | kGestureSwipeUp, kGestureEnd | kGestureSwipeUp}));
    EXPECT_EQ(m_window->positions, (std::vector<int>{10, 30}));
    EXPECT_EQ(m_window->notices, (std::vector<PositionKind>{PositionKind::ScrollingBegan, PositionKind::ScrollingEnded}));
    // Content row 1 (white) now starts 10 pixels below the top, row 2 (black) at 30.
    EXPECT_EQ(ScreenPixel(Window(), 10, 5), 0xFFFFFFu);
    EXPECT_EQ(ScreenPixel(Window(), 10, 15), 0x000000u);
    EXPECT_EQ(ScreenPixel(Window(), 10, 275), 0xFFFFFFu); // the strip exposed at the bottom: row 15
    EXPECT_EQ(m_window->selections, 0);
}

TEST_F(TouchScrollWindowTest, FlingDeceleratesAndStopsAtRaisedPriority) {
    const int normal = GetThreadPriority(GetCurrentThread());
    PostTouch(Window(), FlingUp(0));
    Settle();
    const std::vector<int>& positions = m_window->positions;
    ASSERT_EQ(positions.size(), 4u + 35u);
    EXPECT_EQ(positions[3], 48);
    EXPECT_EQ(positions.back(), 48 + 89); // 120 px/s: 861 ms of decay
    EXPECT_GT(positions[5] - positions[4], 3 * (positions.back() - positions[positions.size() - 2]));
    EXPECT_EQ(m_window->notices, (std::vector<PositionKind>{PositionKind::ScrollingBegan, PositionKind::ScrollingEnded}));
    EXPECT_FALSE(m_window->Scroller().IsMoving());
    // Paced on the test's clock: 34 gaps of at least 30 ms between 35 frames.
    EXPECT_GE(m_clock.Yields(), 34 * 30);
    ASSERT_FALSE(m_window->framePriorities.empty());
    for (int priority : m_window->framePriorities) EXPECT_EQ(priority, THREAD_PRIORITY_ABOVE_NORMAL);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), normal);
    // Position 137 shows the end of row 6 (black) at the top and row 7 (white) from 3 down.
    EXPECT_EQ(ScreenPixel(Window(), 10, 1), 0x000000u);
    EXPECT_EQ(ScreenPixel(Window(), 10, 5), 0xFFFFFFu);
}

TEST_F(TouchScrollWindowTest, TapDuringAFlingOnlyStopsIt) {
    HWND window = Window();
    bool tapped = false;
    m_clock.OnGiveWay([&] {
        // In the fling's third frame the finger comes down again.
        if (tapped || m_window->positions.size() < 4 + 3) return;
        tapped = true;
        PostMouse(window, WM_LBUTTONDOWN, 100, 100);
        PostMouse(window, WM_LBUTTONUP, 100, 100);
    });
    PostTouch(window, FlingUp(0));
    Settle();
    ASSERT_TRUE(tapped);
    // The frame under way when the finger came down still runs; none after it.
    ASSERT_EQ(m_window->positions.size(), 4u + 4u);
    EXPECT_EQ(m_window->Scroller().Position().y, m_window->positions.back());
    EXPECT_EQ(m_window->gestures.back(), kGestureEnd | kGestureTap);
    EXPECT_TRUE(m_window->Scroller().PressStoppedMovement());
    EXPECT_EQ(m_window->selections, 0);
    EXPECT_FALSE(m_window->Scroller().IsMoving());
    EXPECT_EQ(m_window->notices.front(), PositionKind::ScrollingBegan);
    EXPECT_EQ(m_window->notices.at(1), PositionKind::ScrollingEnded);
}

TEST_F(TouchScrollWindowTest, ScrollBarMovesThePosition) {
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, kContentHeight - 1, 280, 0, 0};
    SetScrollInfo(Window(), SB_VERT, &info, FALSE);
    m_clock.Set(7000);
    SendMessageW(Window(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(m_window->Scroller().Position().y, 280);
    EXPECT_EQ(m_window->LastScrollBarTime(), 7000u);
    SendMessageW(Window(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(m_window->Scroller().Position().y, kContentHeight - 280);
}

TEST_F(TouchScrollWindowTest, QuitDuringATouchEndsItAndReachesTheOuterLoop) {
    PostMouse(Window(), WM_LBUTTONDOWN, 100, 100);
    PostQuitMessage(7);
    const std::optional<int> quit = Settle();
    ASSERT_TRUE(quit.has_value());
    EXPECT_EQ(*quit, 7);
    EXPECT_EQ(m_window->gestures, (std::vector<uint32_t>{kGesturePress, kGestureEnd}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TouchScrollWindowTest, WindowDestroyedDuringATouchEndsTheLoop) {
    bool deleted = false;
    m_window->deleteWhenDestroyed = &deleted;
    HWND window = Window();
    PostMouse(window, WM_LBUTTONDOWN, 100, 100);
    PostMessageW(window, kDestroySelf, 0, 0);
    PostMouse(window, WM_MOUSEMOVE, 100, 50);
    PostMouse(window, WM_LBUTTONUP, 100, 50);
    Settle();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetCapture(), nullptr);
    m_window = nullptr; // deleted with its window
}

} // namespace
