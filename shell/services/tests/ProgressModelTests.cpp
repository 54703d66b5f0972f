// The progress window's model, driven with the progress messages as the engine sends them, through a
// fake view and a clock the tests set.
#include "Controls.h"
#include "services/ProgressModel.h"
#include "services/ProgressTexts.h"
#include "vshell/Progress.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <string>

namespace {

using shell::ProgressBar;
using shell::ProgressLine;

// A PRM_SETPOS value of -1 is a step of one: 10 becomes 11, and a bar at its upper limit stays
// there.
constexpr WPARAM kStep = static_cast<WPARAM>(-1);
constexpr uint64_t kGiB = 1ull << 30;

// Records what the model tells the view; the call counters let tests see that an unchanged range
// or position is not sent again.
class FakeView final : public shell::ProgressView {
public:
    struct Bar {
        // -1 marks a bar the model has never given a range.
        int upper = -1;
        int position = -1;
        int rangeCalls = 0;
        int positionCalls = 0;
    };

    std::map<ProgressLine, std::wstring> lines;
    int showCalls = 0;
    size_t fitChars = SIZE_MAX; // the most characters a line holds
    Bar bars[2];
    int pumps = 0;
    // Run from AfterBarMessage, it lets a test act while the model pumps, as a person pressing
    // Cancel would.
    std::function<void()> onPump;

    // Main is bars[0] and every other bar is bars[1].
    Bar& Of(ProgressBar bar) { return bars[bar == ProgressBar::Main ? 0 : 1]; }

    void ShowLine(ProgressLine line, const std::wstring& text) override {
        lines[line] = text;
        ++showCalls;
    }
    bool LineFits(ProgressLine, const std::wstring& text) override { return text.size() <= fitChars; }
    // Setting a range also puts the position at 0, so a test that still reads the old position
    // afterwards proves the model sent it again.
    void SetBarRange(ProgressBar bar, int upper) override {
        Of(bar).upper = upper;
        Of(bar).position = 0;
        ++Of(bar).rangeCalls;
    }
    void SetBarPosition(ProgressBar bar, int position) override {
        Of(bar).position = position;
        ++Of(bar).positionCalls;
    }
    void AfterBarMessage() override {
        ++pumps;
        if (onPump) onPump();
    }
};

// Time moves only when a test assigns now, so every elapsed time below is exact.
class ManualClock final : public shell::TickSource {
public:
    uint64_t now = 0; // tick 0 is a time like any other
    uint64_t Now() override { return now; }
};

// A model as the window holds it, with the engine's way of talking to it.
struct Progress {
    FakeView view;
    ManualClock clock;
    shell::ProgressModel model;

    // Begin sets the main bar to total, and the file bar to 100 in dual mode; the format's %s
    // receives the remaining time, as in "2m".
    explicit Progress(uint32_t total = 100, bool dual = false) : model(view, clock, total, dual, L"剩余%s") {
        model.Begin();
    }
    // Handle answers 0 while running and 1 once cancelled.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return model.Handle(message, wParam, lParam);
    }
    LRESULT SetText(UINT message, const wchar_t* text) {
        return Send(message, 0, reinterpret_cast<LPARAM>(text));
    }
    // map::operator[] gives an empty text for a line never shown.
    std::wstring Line(ProgressLine line) { return view.lines[line]; }
};

// ---- Bars

TEST(ProgressModel, BeginsWithTheMainBarAtTotalAndTheFileBarOnlyInDualMode) {
    Progress single(1234, false);
    EXPECT_EQ(single.view.Of(ProgressBar::Main).upper, 1234);
    EXPECT_EQ(single.view.Of(ProgressBar::Main).position, 0);
    EXPECT_EQ(single.view.Of(ProgressBar::File).rangeCalls, 0);

    Progress dual(1234, true);
    EXPECT_EQ(dual.view.Of(ProgressBar::File).upper, 100);
    EXPECT_EQ(dual.view.Of(ProgressBar::File).position, 0);
}

// PRM_SETRANGE takes the start position in wParam and the upper limit in lParam, and lParam 1 on
// PRM_SETPOS makes the value relative. A value at or above the upper limit is ignored even when
// relative, but a smaller relative step that overshoots is clamped: 80 + 50 stops at 100. A start
// above the limit is held to it, as the PRM_QUERYCANCEL row shows.
TEST(ProgressModel, PositionMessagesMoveTheBarOnlyBelowItsUpperLimit) {
    struct Case {
        const char* name;
        uint64_t upper, start;
        UINT message;
        WPARAM value;
        LPARAM relative;
        int expected;
    } cases[] = {
        {"absolute", 100, 10, PRM_SETPOS, 40, 0, 40},
        {"absolute at the limit is ignored", 100, 10, PRM_SETPOS, 100, 0, 10},
        {"relative adds", 100, 10, PRM_SETPOS, 30, 1, 40},
        {"relative past the end stops at the end", 100, 80, PRM_SETPOS, 50, 1, 100},
        {"relative by the whole range is ignored", 100, 10, PRM_SETPOS, 100, 1, 10},
        {"relative beyond the range is ignored", 100, 10, PRM_SETPOS, 150, 1, 10},
        {"step", 100, 10, PRM_SETPOS, kStep, 0, 11},
        {"step at the end stays", 100, 100, PRM_SETPOS, kStep, 0, 100},
        {"a range's position is kept within it", 100, 150, PRM_QUERYCANCEL, 0, 0, 100},
        {"file bar relative", 100, 10, PRM_SETFILEPOS, 5, 1, 15},
        {"file bar at the limit is ignored", 100, 10, PRM_SETFILEPOS, 100, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Progress progress(100, true);
        // The file cases use the file bar's range message and read the file bar.
        const bool file = c.message == PRM_SETFILEPOS;
        progress.Send(file ? PRM_SETFILERANGE : PRM_SETRANGE, c.start, static_cast<LPARAM>(c.upper));
        // Every message answers 0 while nothing is cancelled.
        EXPECT_EQ(progress.Send(c.message, c.value, c.relative), 0);
        EXPECT_EQ(progress.view.Of(file ? ProgressBar::File : ProgressBar::Main).position, c.expected);
    }
}

// Neither the same range again, the current position nor an ignored move reaches the bar, yet each
// of the three still calls AfterBarMessage.
TEST(ProgressModel, BarsAreToldOnlyWhatChanged) {
    Progress progress;
    auto& bar = progress.view.Of(ProgressBar::Main);
    progress.Send(PRM_SETRANGE, 20, 500);
    EXPECT_EQ(bar.upper, 500);
    EXPECT_EQ(bar.position, 20);
    const int ranges = bar.rangeCalls, positions = bar.positionCalls, pumps = progress.view.pumps;

    progress.Send(PRM_SETRANGE, 20, 500); // the same again
    progress.Send(PRM_SETPOS, 20, 0);     // where it already is
    progress.Send(PRM_SETPOS, 500, 1);    // ignored
    EXPECT_EQ(bar.rangeCalls, ranges);
    EXPECT_EQ(bar.positionCalls, positions);
    EXPECT_EQ(progress.view.pumps, pumps + 3) << "every bar message still pumps";

    // A new upper limit with the same start is one range call; the position reads 20 because the
    // model sends it again after the fake reset it to 0.
    progress.Send(PRM_SETRANGE, 20, 600);
    EXPECT_EQ(bar.rangeCalls, ranges + 1);
    EXPECT_EQ(bar.position, 20);
}

// 5 GiB does not fit the bar's int, so the model scales range and positions alike: nine relative
// moves of half a GiB reach 4.5 of 5 GiB, 90 percent.
TEST(ProgressModel, RangesBeyond32BitsAreScaledForTheBar) {
    Progress progress;
    auto& bar = progress.view.Of(ProgressBar::Main);
    progress.Send(PRM_SETRANGE, 0, static_cast<LPARAM>(5 * kGiB));
    ASSERT_GT(bar.upper, 0);
    EXPECT_LE(bar.upper, INT_MAX);
    for (int chunk = 0; chunk < 9; ++chunk) progress.Send(PRM_SETPOS, kGiB / 2, 1); // 4.5 GiB
    EXPECT_EQ(common::ProgressPercent(bar.position, 0, bar.upper), 90);
    // 4.5 + 1 GiB passes the end, and a move smaller than the range is clamped rather than
    // ignored, so the bar ends full.
    progress.Send(PRM_SETPOS, kGiB, 1);
    EXPECT_EQ(bar.position, bar.upper) << "the last chunk fills the bar";

    // A total just above what an int holds (the export's 32-bit total) is scaled too.
    Progress big(0xF0000000u);
    EXPECT_GT(big.view.Of(ProgressBar::Main).upper, 0);
}

// Without dual mode the file-bar messages reach neither the bar nor AfterBarMessage.
TEST(ProgressModel, WithoutDualModeTheFileBarMessagesChangeNothing) {
    Progress progress(100, false);
    EXPECT_EQ(progress.Send(PRM_SETFILERANGE, 0, 50), 0);
    EXPECT_EQ(progress.Send(PRM_SETFILEPOS, 10, 0), 0);
    EXPECT_EQ(progress.view.Of(ProgressBar::File).rangeCalls +
                  progress.view.Of(ProgressBar::File).positionCalls,
              0);
    EXPECT_EQ(progress.view.pumps, 0);
    progress.model.Cancel();
    EXPECT_EQ(progress.Send(PRM_SETFILEPOS, 10, 0), 1) << "they still answer the cancel flag";
}

// Once cancelled, each bar message, PRM_QUERYCANCEL included, answers 1 without touching a bar or
// pumping.
TEST(ProgressModel, AfterCancelEveryBarMessageAnswersOneAndNothingMoves) {
    Progress progress(100, true);
    progress.Send(PRM_SETPOS, 10, 0);
    progress.model.Cancel();
    // Copies of the bars before the messages, to compare their counters with afterwards.
    const FakeView::Bar main = progress.view.Of(ProgressBar::Main),
                        file = progress.view.Of(ProgressBar::File);
    const int pumps = progress.view.pumps;
    EXPECT_EQ(progress.Send(PRM_QUERYCANCEL), 1);
    EXPECT_EQ(progress.Send(PRM_SETPOS, 20, 0), 1);
    EXPECT_EQ(progress.Send(PRM_SETPOS, kStep, 0), 1);
    EXPECT_EQ(progress.Send(PRM_SETRANGE, 0, 1000), 1);
    EXPECT_EQ(progress.Send(PRM_SETFILEPOS, 20, 1), 1);
    EXPECT_EQ(progress.Send(PRM_SETFILERANGE, 5, 10), 1);
    EXPECT_EQ(progress.view.Of(ProgressBar::Main).positionCalls, main.positionCalls);
    EXPECT_EQ(progress.view.Of(ProgressBar::Main).rangeCalls, main.rangeCalls);
    EXPECT_EQ(progress.view.Of(ProgressBar::File).positionCalls, file.positionCalls);
    EXPECT_EQ(progress.view.Of(ProgressBar::File).rangeCalls, file.rangeCalls);
    EXPECT_EQ(progress.view.pumps, pumps);
}

// The answer is taken after AfterBarMessage runs, so a Cancel made during the pump already makes
// this message answer 1.
TEST(ProgressModel, ACancelPressedWhileABarMessagePumpsIsInItsAnswer) {
    Progress progress;
    progress.view.onPump = [&] { progress.model.Cancel(); };
    EXPECT_EQ(progress.Send(PRM_SETPOS, 10, 1), 1);
}

// ---- Labels, path lines and the caption

TEST(ProgressModel, PathLinesAreTheLabelAndAsMuchOfThePathsTailAsFits) {
    // The path part is limited to maxChars, not counting the label: at 20 it is "..." and the last
    // 17. When LineFits refuses, the path part shrinks until label and path fit: 21 characters
    // less "From: " leave 15. A line of 4 cannot be met, and the path part stops at 10 characters.
    const std::wstring path = L"\\Storage Card\\Photos\\2009\\Holiday\\IMG_0042.JPG"; // 47 characters
    struct Case {
        const char* name;
        const wchar_t* label;
        int maxChars;
        size_t lineChars;
        std::wstring expected;
    } cases[] = {
        {"whole", L"源", 60, SIZE_MAX, L"源: " + path},
        {"no label", nullptr, 60, SIZE_MAX, path},
        {"longer than the maximum", L"From", 20, SIZE_MAX, L"From: ..." + path.substr(path.size() - 17)},
        {"the line holds less than the count", L"From", 20, 6 + 15,
         L"From: ..." + path.substr(path.size() - 12)},
        {"never below the minimum", L"From", 20, 4, L"From: ..." + path.substr(path.size() - 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Progress progress;
        // fitChars is set first, since LineFits is asked when the line is composed.
        progress.view.fitChars = c.lineChars;
        progress.model.SetMaxPathChars(c.maxChars);
        progress.SetText(PRM_SETSOURCELABEL, c.label);
        progress.SetText(PRM_SETSOURCE, path.c_str());
        EXPECT_EQ(progress.Line(ProgressLine::Source), c.expected);
    }
}

// Label and path are kept apart, so a later width recomposes the line: at 12 the path becomes
// "..." and its last 9 characters.
TEST(ProgressModel, PathLinesKeepTheirLabelsAndFollowANewWidth) {
    Progress progress;
    progress.model.SetMaxPathChars(60);
    progress.SetText(PRM_SETTARGETLABEL, L"To");
    progress.SetText(PRM_SETTARGET, L"\\Temp\\a-long-file-name.txt");
    EXPECT_EQ(progress.Line(ProgressLine::Target), L"To: \\Temp\\a-long-file-name.txt");

    progress.SetText(PRM_SETTARGET, nullptr);
    EXPECT_EQ(progress.Line(ProgressLine::Target), L"To: \\Temp\\a-long-file-name.txt")
        << "a null path does nothing";

    progress.model.SetMaxPathChars(12); // the screen turned
    EXPECT_EQ(progress.Line(ProgressLine::Target), L"To: ...-name.txt");
    EXPECT_EQ(progress.Line(ProgressLine::Source), L"") << "a line without a path stays empty";

    // A width below the minimum is raised to kMinPathChars.
    progress.model.SetMaxPathChars(1);
    EXPECT_EQ(progress.model.MaxPathChars(), shell::kMinPathChars);
}

// wParam 0 sets the caption, -1 shows a temporary one and saves the current one, and -2 brings the
// saved one back, ignoring its own text. The saved caption is used once: a second -2 shows
// nothing.
TEST(ProgressModel, TemporaryCaptionsRestoreTheOriginalExactly) {
    Progress progress;
    progress.SetText(PRM_SETTITLE, L"正在复制...");
    progress.Send(PRM_SETTITLE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"正在校验"));
    EXPECT_EQ(progress.Line(ProgressLine::Caption), L"正在校验");
    progress.Send(PRM_SETTITLE, static_cast<WPARAM>(-2), reinterpret_cast<LPARAM>(L"ignored"));
    EXPECT_EQ(progress.Line(ProgressLine::Caption), L"正在复制...");

    const int shows = progress.view.showCalls;
    progress.Send(PRM_SETTITLE, static_cast<WPARAM>(-2), reinterpret_cast<LPARAM>(L"again"));
    EXPECT_EQ(progress.view.showCalls, shows) << "the saved caption was forgotten";
    progress.SetText(PRM_SETTITLE, nullptr);
    progress.Send(PRM_SETTITLE, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(progress.view.showCalls, shows) << "a null text does nothing";
    EXPECT_EQ(progress.model.Caption(), L"正在复制...");
}

// -1 and -2 arriving as 32-bit values act the same as the pointer-wide ones. Only the first 128
// characters of the caption are saved, so restoring a longer one gives it cut.
TEST(ProgressModel, CaptionModesAlsoArriveAs32BitValues) {
    Progress progress;
    const std::wstring longCaption(200, L'c');
    progress.SetText(PRM_SETTITLE, longCaption.c_str());
    progress.Send(PRM_SETTITLE, 0xFFFFFFFFu, reinterpret_cast<LPARAM>(L"temporary"));
    EXPECT_EQ(progress.model.Caption(), L"temporary");
    progress.Send(PRM_SETTITLE, 0xFFFFFFFEu, reinterpret_cast<LPARAM>(L""));
    EXPECT_EQ(progress.model.Caption(), longCaption.substr(0, 128)) << "up to 128 characters are saved";
}

// Begin alone shows no line, not even an empty one.
TEST(ProgressModel, WithoutCaptionOrPathsTheLinesAreNeverShown) {
    Progress progress;
    EXPECT_EQ(progress.view.showCalls, 0);
}

// ---- Speed and remaining time

TEST(ProgressModel, TheSpeedLineShowsSpeedAndTimeLeft) {
    // Time left is elapsed time times what is left, over the position: 10000 ms x 59000 / 10000 =
    // 59000 ms, "59s"; 10000 x 90 / 10 = 90000 ms, "2m"; 10000 x 780 / 1 is 130 minutes, "2h".
    // Speed is bytes over elapsed time: 10240 bytes in 10 s is 1.0 kB/s. At position 0 no estimate
    // is made and only the speed shows.
    struct Case {
        const char* name;
        uint64_t upper, position, elapsed, bytes;
        std::wstring expected;
    } cases[] = {
        {"59 seconds", 69'000, 10'000, 10'000, 10'240, L"(1.0 kB/s - 剩余59s)"},
        {"90 seconds", 100, 10, 10'000, 10'240, L"(1.0 kB/s - 剩余2m)"},
        {"2 hours 10 minutes", 781, 1, 10'000, 10'240, L"(1.0 kB/s - 剩余2h)"},
        {"stalled: nothing moved", 100, 0, 10'000, 0, L"(0.0 kB/s)"},
        {"5 GiB", 5 * kGiB, kGiB, 10'000, kGiB, L"(104857.6 kB/s - 剩余40s)"},
        {"5 GiB in one chunk", 5 * kGiB, 5 * kGiB / 2, 4'000, 5 * kGiB, L"(1310720.0 kB/s - 剩余4s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Progress progress;
        // The range starts at 0 with the clock at 0, so the timing counts from tick 0.
        progress.Send(PRM_SETRANGE, 0, static_cast<LPARAM>(c.upper));
        progress.Send(PRM_STARTTIMING);
        progress.Send(PRM_SETPOS, c.position, 0);
        progress.clock.now = c.elapsed;
        progress.Send(PRM_ADDBYTES, c.bytes);
        EXPECT_EQ(progress.Line(ProgressLine::Speed), c.expected);
    }
}

// The sample interval starts at 3000 ms and a sample needs more than that, so tick 3000 shows
// nothing and tick 3001 shows 3072 bytes over 3001 ms, 1.0 kB/s.
TEST(ProgressModel, TheSpeedIsSampledOncePerInterval) {
    Progress progress;
    progress.Send(PRM_STARTTIMING);
    progress.clock.now = 3000;
    progress.Send(PRM_ADDBYTES, 3000);
    EXPECT_EQ(progress.view.showCalls, 0) << "not more than the interval yet";
    progress.clock.now = 3001;
    progress.Send(PRM_ADDBYTES, 72);
    EXPECT_EQ(progress.Line(ProgressLine::Speed), L"(1.0 kB/s)");
    progress.clock.now = 3500;
    progress.Send(PRM_ADDBYTES, 1'000'000);
    EXPECT_EQ(progress.Line(ProgressLine::Speed), L"(1.0 kB/s)") << "the counter starts again after a sample";

    // PRM_STARTTIMING with a value sets a 500 ms interval and starts the sample again at 3500,
    // dropping the million bytes counted before; 1024 bytes over 501 ms is about 2.0 kB/s.
    progress.Send(PRM_STARTTIMING, 500); // a shorter interval from now on
    progress.clock.now = 4001;
    progress.Send(PRM_ADDBYTES, 1024);
    EXPECT_EQ(progress.Line(ProgressLine::Speed), L"(2.0 kB/s)"); // 1000 kB-ms over 501 ms
}

// Time left grows with elapsed time at a fixed position: 10000 x 90 / 10 is 90 s, shown as "2m",
// and at 20000 ms it is 180 s, "3m".
TEST(ProgressModel, AStalledTransferSeesItsTimeLeftGrow) {
    Progress progress;
    progress.Send(PRM_STARTTIMING);
    progress.Send(PRM_SETPOS, 10, 0);
    progress.clock.now = 10'000;
    progress.Send(PRM_ADDBYTES, 0);
    EXPECT_EQ(progress.Line(ProgressLine::Speed), L"(0.0 kB/s - 剩余2m)");
    progress.clock.now = 20'000;
    progress.Send(PRM_ADDBYTES, 0);
    EXPECT_EQ(progress.Line(ProgressLine::Speed), L"(0.0 kB/s - 剩余3m)");
}

TEST(ProgressModel, ARangeFromZeroStartsTheEstimateAgain) {
    Progress progress;
    progress.Send(PRM_STARTTIMING);
    progress.clock.now = 50'000;
    // A range from 0 moves the estimate's origin to the current tick, 50000.
    progress.Send(PRM_SETRANGE, 0, 100); // the next file
    progress.Send(PRM_SETPOS, 50, 0);
    progress.Send(PRM_ADDBYTES, 0);
    EXPECT_EQ(progress.Line(ProgressLine::Speed), L"(0.0 kB/s)") << "the estimate starts with this sample";
    // At 54000 ms, 4000 ms for half the range leaves 4000 ms, "4s".
    progress.clock.now = 54'000;
    progress.Send(PRM_ADDBYTES, 0);
    EXPECT_EQ(progress.Line(ProgressLine::Speed), L"(0.0 kB/s - 剩余4s)") << "measured from 50 s, not from 0";
}

// A second PRM_STARTTIMING keeps the estimate counting from tick 0 and shows the time left without
// a speed: 1000 ms x 75 / 25 = 3000 ms.
TEST(ProgressModel, StartingTheTimingAgainShowsTheTimeLeftAlone) {
    Progress progress;
    progress.Send(PRM_STARTTIMING);
    EXPECT_EQ(progress.view.showCalls, 0) << "nothing to show yet";
    progress.Send(PRM_SETPOS, 25, 0);
    progress.clock.now = 1000;
    progress.Send(PRM_STARTTIMING);
    EXPECT_EQ(progress.Line(ProgressLine::Speed), L"(剩余3s)");
}

} // namespace
