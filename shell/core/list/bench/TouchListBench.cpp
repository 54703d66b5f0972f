// How fast the touch list draws and scrolls 100,000 rows: a full page paint, a one-row scroll (which
// must ask the owner only for the exposed row), a frame of a fast fling, and the build of the letter
// strip of its skinned bar. Run on a 480x640 desktop at 192 DPI (run-list-bench.sh); writes one
// "bench:" line per figure to the file named by its argument and answers 0 when every figure met its
// goal and the scroll asked for nothing else.
#include "list/TouchList.h"
#include "list/tests/ListOwner.h"
#include "scrollbar/BarProtocol.h"

#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace shell;
using list_testing::ListOwner;
using touch_testing::ManualClock;

namespace {

constexpr int kRows = 100000;

// Returns milliseconds from the performance counter; the counter's frequency is read only once, by
// the static's initialiser on the first call.
double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Drains and dispatches every message queued for this thread, so posted input, the fling it starts
// and any pending paint are all done before the caller goes on.
void Settle() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Takes the vector by value so the sort leaves the caller's copy alone; for an even count it picks
// the upper middle (four values give index 2), and an empty list gives 0, which happens when the
// fling records fewer than two frame starts.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median time of `runs` runs of `work`.
double Measure(int runs, const std::function<void()>& work) {
    // Each run is timed on its own, so one slow run (a first paint, say) moves the median little.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = NowMs();
        work();
        times.push_back(NowMs() - start);
    }
    return Median(times);
}

// Makes an owner with kRows items in the details view covering the whole screen, adds the images,
// and sets the extended style only when one is given; the focus, Settle and UpdateWindow finish
// the first paint so that no figure includes it.
std::unique_ptr<ListOwner> MakeList(ManualClock& clock, DWORD extended) {
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    auto owner = std::make_unique<ListOwner>(kRows, kViewDetails, &clock, screen);
    owner->UseImages();
    if (extended) SendMessageW(owner->List(), LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    SetFocus(owner->List());
    Settle();
    UpdateWindow(owner->List());
    return owner;
}

// Collects the figures; Ok turns false for good once any figure misses its goal or any check
// fails, and wmain turns that into the exit code.
class Report {
  public:
    explicit Report(FILE* out) : m_out(out) {}
    void Figure(const char* what, double ms, double goal) {
        // A goal of 0 or less only reports the time and can never count as missed, as with the
        // one-row scroll and the slowest fling frame.
        const bool met = goal <= 0 || ms <= goal;
        m_ok = m_ok && met;
        if (goal > 0) Line("bench: touch list %s: %.2f ms (goal <= %.0f ms)%s", what, ms, goal, met ? "" : " MISSED");
        else Line("bench: touch list %s: %.2f ms", what, ms);
    }
    void Check(const char* what, bool passed) {
        m_ok = m_ok && passed;
        Line("bench: touch list %s: %s", what, passed ? "yes" : "NO");
    }
    template <typename... Args> void Line(const char* format, Args... args) {
        fprintf(m_out, format, args...);
        fputc('\n', m_out);
        // Flushing after each line keeps the lines already written in the file even if a later
        // part of the run never finishes.
        fflush(m_out);
    }
    bool Ok() const { return m_ok; }

  private:
    FILE* m_out;
    bool m_ok = true;
};

void PagePaintAndRowScroll(Report& report) {
    ManualClock clock(500);
    auto owner = MakeList(clock, kListStripes);
    HWND list = owner->List();
    // Sends the list a bar command naming item kRows / 2 with the item region, so the page paint
    // is timed in the middle of the rows rather than at the top.
    BarRecord middle{kRows / 2, 0};
    SendMessageW(list, kMsgBarCommand, reinterpret_cast<WPARAM>(&middle), kRegionItem);
    UpdateWindow(list);
    // Invalidates the whole client without erasing and paints it at once with UpdateWindow;
    // GdiFlush makes batched GDI work count within the run. The goal is 16 ms.
    report.Figure("page paint", Measure(40, [&] {
                      InvalidateRect(list, nullptr, FALSE);
                      UpdateWindow(list);
                      GdiFlush();
                  }),
                  16);

    // One row: the bits move and only the exposed strip is drawn.
    RECT cell{0, 0, 0, 0};
    // The height of item 0 is used as every row's height, which the bottom strip below relies on.
    SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    const int rowHeight = cell.bottom - cell.top;
    bool onlyExposed = true;
    size_t requests = 0;
    // Each run clears the owner's record of requests and scrolls one line down; every item asked
    // for must meet the bottom row-high strip of the view rect. A run that asks for nothing also
    // fails the check, since the new row had to be fetched. requests keeps the largest count over
    // all runs.
    const double scroll = Measure(40, [&] {
        owner->requestedItems.clear();
        SendMessageW(list, WM_VSCROLL, SB_LINEDOWN, 0);
        GdiFlush();
        RECT view{};
        SendMessageW(list, LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(&view));
        const RECT strip{view.left, view.bottom - rowHeight, view.right, view.bottom};
        requests = std::max(requests, owner->requestedItems.size());
        for (int item : owner->requestedItems) {
            RECT rect{0, 0, 0, 0}, common;
            SendMessageW(list, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&rect));
            if (!IntersectRect(&common, &rect, &strip)) onlyExposed = false;
        }
        if (owner->requestedItems.empty()) onlyExposed = false;
    });
    report.Figure("one-row scroll", scroll, 0);
    report.Check("one-row scroll asks only for the exposed row", onlyExposed);
    report.Line("bench: touch list one-row scroll asked for at most %u items", static_cast<unsigned>(requests));
}

// Replays a fast upward swipe on the manual clock and times each frame of the fling that follows.
void FlingFrames(Report& report) {
    ManualClock clock(500);
    auto owner = MakeList(clock, kListNoContextMenu | kListStripes);
    HWND list = owner->List();
    RECT view{};
    SendMessageW(list, LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(&view));
    // x is the middle of the view and the press is 20 pixels above its bottom, so the 120-pixel
    // swipe stays inside the list.
    const int x = (view.left + view.right) / 2, y = view.bottom - 20;
    // A fast swipe up: 3,000 px/s, the fling moves several rows a frame at first.
    const struct {
        UINT message;
        int y;
        DWORD tick;
    } steps[] = {{WM_LBUTTONDOWN, y, 1000}, {WM_MOUSEMOVE, y - 30, 1010}, {WM_MOUSEMOVE, y - 60, 1020},
                 {WM_MOUSEMOVE, y - 90, 1030}, {WM_MOUSEMOVE, y - 120, 1040}, {WM_LBUTTONUP, y - 120, 1040}};
    // Before each input message the owner is told to set the clock to that step's tick, and since
    // both are posted they run in order during Settle. 30 pixels every 10 ms gives the 3,000 px/s,
    // and the release comes at the last move's tick.
    for (const auto& step : steps) {
        PostMessageW(owner->Owner(), ListOwner::kSetClock, step.tick, 0);
        PostMessageW(list, step.message, step.message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, step.y));
    }
    // A frame's own time: from the first yield after one frame to the first after the next, less
    // the yields in between (the manual clock makes them cost no waiting).
    std::vector<double> starts;
    int last = -1;
    // Runs whenever the clock gives way; a change of the list's origin marks a new frame, and its
    // time is taken after GdiFlush so the frame's drawing is counted.
    clock.OnGiveWay([&] {
        POINT origin{};
        SendMessageW(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
        if (origin.y != last) {
            last = origin.y;
            GdiFlush();
            starts.push_back(NowMs());
        }
    });
    // Times 29 direct origin queries before the fling runs; this amount is subtracted from every
    // frame gap below.
    const double idleStart = NowMs();
    for (int i = 0; i < 29; ++i) {
        POINT origin{};
        SendMessageW(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
    }
    const double yields = NowMs() - idleStart;
    Settle();
    // The callback captures locals of this function, so it is removed once the fling has been run
    // through.
    clock.OnGiveWay(nullptr);
    std::vector<double> frames;
    // n recorded starts give n - 1 frames, each the gap between two starts less the measured query
    // time.
    for (size_t i = 1; i < starts.size(); ++i) frames.push_back(starts[i] - starts[i - 1] - yields);
    double worst = 0;
    for (double frame : frames) worst = std::max(worst, frame);
    report.Line("bench: touch list fling: %u frames", static_cast<unsigned>(frames.size()));
    report.Figure("fling frame (median)", Median(frames), 10);
    report.Figure("fling frame (slowest)", worst, 0);
}

void StripBuild(Report& report) {
    ManualClock clock(500);
    auto owner = MakeList(clock, kListSkinnedBars);
    HWND list = owner->List();
    // Clearing the index source and setting the owner again makes each run build the strip anew;
    // the goal is 30 ms.
    const double build = Measure(10, [&] {
        SendMessageW(list, kMsgSetIndexSource, 0, 0);
        SendMessageW(list, kMsgSetIndexSource, 0, reinterpret_cast<LPARAM>(owner.get()));
    });
    report.Figure("letter strip build", build, 30);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    FILE* out = stdout;
    // The first argument names the output file, and stdout is used without one; a file that cannot
    // be opened exits with 2, apart from 1 for a missed goal.
    if (argc > 1) out = _wfopen(argv[1], L"w");
    if (!out) return 2;
    Report report(out);
    report.Line("bench: touch list on %d rows at %dx%d, %d DPI", kRows, GetSystemMetrics(SM_CXSCREEN),
                GetSystemMetrics(SM_CYSCREEN), [] {
                    // The DPI is the screen DC's LOGPIXELSY, and the DC is released at once.
                    HDC screen = GetDC(nullptr);
                    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
                    ReleaseDC(nullptr, screen);
                    return dpi;
                }());
    PagePaintAndRowScroll(report);
    FlingFrames(report);
    StripBuild(report);
    report.Line("bench: touch list %s", report.Ok() ? "met its goals" : "MISSED a goal");
    if (out != stdout) fclose(out);
    // 0 when every figure met its goal and the check passed, otherwise 1.
    return report.Ok() ? 0 : 1;
}
