// The skinned bars on the display, inside a stand-in for the list that records the bar's commands
// and answers them as the list does: the thumb drawn where the scroll information puts it, a plain
// bar's percentages, the letters strip's jumps and bubble, the size strip's bubble from the list's
// answer, the date strip's buckets, and strips that a source cannot fill.
#include "list/ListMetrics.h"
#include "list/SkinColours.h"
#include "list/TouchListProtocol.h"
#include "scrollbar/IndexLabelSource.h"
#include "scrollbar/SkinnedBar.h"

#include "Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace shell;

namespace {

constexpr RECT kListFrame{20, 20, 220, 300}; // 200x280 on the 240x320 desktop

struct Command {
    BarRecord record;
    LPARAM bits;
};

// The list's side: records every command; answers a percent request of a size-sorted list with the
// size of the item there, as the list view does.
struct ListStandIn {
    std::vector<Command> commands;
    uint32_t answeredSize = 0;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<ListStandIn*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == kMsgBarCommand && self) {
            auto* record = reinterpret_cast<BarRecord*>(wParam);
            self->commands.push_back({*record, lParam});
            if (lParam != kBarTouchEnded && (lParam & kRegionPercent) && (lParam & kLabelSize))
                record->first = static_cast<int32_t>(self->answeredSize);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

// Items with names, times and sizes, reported for one label type.
struct Items final : IndexLabelSource {
    uint32_t type = kLabelLetters;
    std::vector<std::wstring> names;
    std::vector<FILETIME> times;
    std::vector<uint32_t> sizes;

    int Count() const {
        return static_cast<int>(type == kLabelDate ? times.size() : type == kLabelSize ? sizes.size() : names.size());
    }
    uint32_t LabelType() override { return type; }
    const void* Label(int index, uint32_t which) override {
        if (which == kLabelDate) return &times.at(static_cast<size_t>(index));
        if (which == kLabelSize) return &sizes.at(static_cast<size_t>(index));
        return names.at(static_cast<size_t>(index)).c_str();
    }
    bool Range(uint32_t, int* first, int* last) override {
        *first = 0;
        *last = Count() - 1;
        return Count() >= 2;
    }
};

FILETIME LocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    SYSTEMTIME local{year, month, 0, day, hour, minute, 0, 0};
    FILETIME localFile{}, utc{};
    SystemTimeToFileTime(&local, &localFile);
    LocalFileTimeToFileTime(&localFile, &utc);
    return utc;
}

uint32_t Rgb(COLORREF colour) { return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour); }

class SkinnedBarTest : public testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ListStandIn::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = L"BarTestList";
        RegisterClassW(&windowClass);
        m_list = CreateWindowExW(0, L"BarTestList", L"", WS_POPUP | WS_VISIBLE, kListFrame.left, kListFrame.top,
                                 kListFrame.right - kListFrame.left, kListFrame.bottom - kListFrame.top, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_list, nullptr);
        SetWindowLongPtrW(m_list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_stand));
        m_bar = CreateSkinnedBar(m_list, true, 7);
        ASSERT_NE(m_bar, nullptr);
        SkinTable colours = DefaultBarTable();
        colours.SetColour(barslot::kBackground, kBackground);
        colours.SetColour(barslot::kThumb, kThumb);
        SendMessageW(m_bar, kBarSetColours, 0, reinterpret_cast<LPARAM>(&colours));
        Place();
    }
    void TearDown() override { DestroyWindow(m_list); }

    // Along the list's right edge, as wide as the bar asks.
    void Place() {
        const int width = static_cast<int>(SendMessageW(m_bar, kBarGetThickness, 0, 0));
        SetWindowPos(m_bar, HWND_TOP, Width() - width, 0, width, Height(), SWP_SHOWWINDOW);
        UpdateWindow(m_bar);
    }
    int Width() const { return kListFrame.right - kListFrame.left; }
    int Height() const { return kListFrame.bottom - kListFrame.top; }
    int BarWidth() const {
        RECT rect;
        GetClientRect(m_bar, &rect);
        return rect.right;
    }

    void Press(int y) { SendMessageW(m_bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(BarWidth() / 2, y)); }
    void MoveTo(int y) { SendMessageW(m_bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(BarWidth() / 2, y)); }
    void Release(int y) { SendMessageW(m_bar, WM_LBUTTONUP, 0, MAKELPARAM(BarWidth() / 2, y)); }

    // The bubble's text while it shows, else "".
    std::wstring Bubble() const {
        HWND bubble = FindWindowExW(m_list, nullptr, L"Static", nullptr);
        if (!bubble || !IsWindowVisible(bubble)) return L"";
        wchar_t text[32] = L"";
        GetWindowTextW(bubble, text, 32);
        return text;
    }

    static constexpr COLORREF kBackground = RGB(10, 20, 30);
    static constexpr COLORREF kThumb = RGB(200, 0, 0);
    ListStandIn m_stand;
    HWND m_list = nullptr;
    HWND m_bar = nullptr;
};

TEST_F(SkinnedBarTest, ThumbIsDrawnWhereTheScrollInformationPutsIt) {
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 450, 0};
    SendMessageW(m_bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
    SCROLLINFO back{sizeof(back), SIF_RANGE | SIF_PAGE | SIF_POS};
    ASSERT_TRUE(SendMessageW(m_bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&back)));
    EXPECT_EQ(back.nMax, 999);
    EXPECT_EQ(back.nPage, 100u);
    EXPECT_EQ(back.nPos, 450);

    // The track runs from B to the height less B; the thumb covers 100/999 of it from 450/999.
    const int b = BorderUnit();
    const double track = Height() - 2 * b;
    const int start = b + static_cast<int>(450 * track / 999 + 0.5);
    const int length = static_cast<int>(100 * track / 999 + 0.5);
    POINT middle{BarWidth() - 3 * b, start + length / 2};
    POINT above{BarWidth() - 3 * b, start - 10};
    ClientToScreen(m_bar, &middle);
    ClientToScreen(m_bar, &above);
    const testing_support::Shot shot = testing_support::CaptureScreen();
    EXPECT_EQ(shot.At(middle.x, middle.y), Rgb(kThumb));
    EXPECT_EQ(shot.At(above.x, above.y), Rgb(kBackground));
}

TEST_F(SkinnedBarTest, PlainBarReportsPercentagesAndTheEnds) {
    const int b = BorderUnit();
    const int trackLength = Height() - 2 * b;
    Press(b + trackLength / 2);
    MoveTo(-5);           // above the bar, the mouse captured
    MoveTo(Height() + 5); // below it
    Release(Height() + 5);
    ASSERT_EQ(m_stand.commands.size(), 4u);
    EXPECT_EQ(m_stand.commands[0].bits, static_cast<LPARAM>(kRegionPercent));
    EXPECT_EQ(m_stand.commands[0].record.second, 50);
    EXPECT_EQ(m_stand.commands[1].bits, static_cast<LPARAM>(kRegionBefore));
    EXPECT_EQ(m_stand.commands[2].bits, static_cast<LPARAM>(kRegionAfter));
    EXPECT_EQ(m_stand.commands[3].bits, kBarTouchEnded);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SkinnedBarTest, LettersStripJumpsToEachLettersFirstItemAndFillsTheAlphabet) {
    Items items;
    items.names = {L"apple", L"apricot", L"Banana", L"cherry", L"citron"};
    SendMessageW(m_bar, kBarSetIndexSource, 0, reinterpret_cast<LPARAM>(&items));
    Place();
    ASSERT_GT(BarWidth(), 7 * BorderUnit()); // wider for the letters

    // The finger runs down the whole strip.
    std::wstring letters;
    Press(0);
    for (int y = 0; y < Height(); ++y) {
        MoveTo(y);
        const std::wstring shown = Bubble();
        ASSERT_LE(shown.size(), 1u);
        if (!shown.empty() && (letters.empty() || letters.back() != shown[0])) letters += shown;
    }
    std::vector<Command> jumps;
    for (const Command& command : m_stand.commands) jumps.push_back(command);
    Release(Height() / 2);

    // A, B and C lead with their items; grey fillers follow up to Z.
    ASSERT_GE(letters.size(), 6u) << std::string(letters.begin(), letters.end());
    EXPECT_EQ(letters.substr(0, 3), L"ABC");
    EXPECT_EQ(letters.back(), L'Z');
    for (size_t i = 1; i < letters.size(); ++i) EXPECT_LT(letters[i - 1], letters[i]);
    std::vector<int> firsts;
    for (const Command& command : jumps) {
        EXPECT_EQ(command.bits, static_cast<LPARAM>(kRegionItem | kLabelLetters));
        firsts.push_back(command.record.first);
    }
    EXPECT_EQ(firsts, (std::vector<int>{0, 2, 3})); // fillers send nothing
    EXPECT_EQ(m_stand.commands.back().bits, kBarTouchEnded);
    EXPECT_EQ(Bubble(), L"");
}

TEST_F(SkinnedBarTest, SizeStripShowsTheSizeTheListAnswers) {
    Items items;
    items.type = kLabelSize;
    items.sizes = {100, 5000, 3000000};
    SendMessageW(m_bar, kBarSetIndexSource, 0, reinterpret_cast<LPARAM>(&items));
    Place();
    m_stand.answeredSize = 1572864;
    Press(Height() / 2);
    EXPECT_EQ(Bubble(), L"1.5\nMB");
    ASSERT_EQ(m_stand.commands.size(), 1u);
    EXPECT_EQ(m_stand.commands[0].bits, static_cast<LPARAM>(kRegionPercent | kLabelSize));
    EXPECT_EQ(m_stand.commands[0].record.second, 50);
    m_stand.answeredSize = 0; // nothing there: no bubble
    MoveTo(Height() / 3);
    EXPECT_EQ(Bubble(), L"");
    m_stand.answeredSize = 2048;
    MoveTo(Height() / 4);
    EXPECT_EQ(Bubble(), L"2.0\nKB");
    Release(Height() / 4);
    EXPECT_EQ(Bubble(), L"");
}

TEST_F(SkinnedBarTest, DateStripOfOneDayJumpsByTheHour) {
    Items items;
    items.type = kLabelDate;
    items.times = {LocalTime(2026, 3, 14, 10, 0), LocalTime(2026, 3, 14, 12, 30), LocalTime(2026, 3, 14, 15, 45)};
    SendMessageW(m_bar, kBarSetIndexSource, 0, reinterpret_cast<LPARAM>(&items));
    Place();
    const int b = BorderUnit();
    Press(0); // above the buckets: nothing to show
    EXPECT_EQ(Bubble(), L"");
    std::vector<std::wstring> labels;
    for (int y = 30 * b; y < Height() - 30 * b; ++y) {
        MoveTo(y);
        const std::wstring shown = Bubble();
        if (!shown.empty() && (labels.empty() || labels.back() != shown)) labels.push_back(shown);
    }
    Release(Height() / 2);
    // Hours from 10:00 to 15:00 (the last widened to a whole hour).
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), L"10:00");
    EXPECT_EQ(labels.back(), L"15:00");
    std::vector<int> firsts;
    for (const Command& command : m_stand.commands)
        if (command.bits == static_cast<LPARAM>(kRegionItem | kLabelDate)) firsts.push_back(command.record.first);
    EXPECT_EQ(firsts, (std::vector<int>{0, 1, 2}));
}

TEST_F(SkinnedBarTest, SourceWithTooFewItemsLeavesAPlainBar) {
    Items items;
    items.names = {L"only"};
    SendMessageW(m_bar, kBarSetIndexSource, 0, reinterpret_cast<LPARAM>(&items));
    Place();
    EXPECT_EQ(BarWidth(), 7 * BorderUnit());
    Press(Height() / 2);
    Release(Height() / 2);
    ASSERT_EQ(m_stand.commands.size(), 2u);
    EXPECT_EQ(static_cast<uint32_t>(m_stand.commands[0].bits) & kRegionMask, kRegionPercent);

    // A letters source, then a date source: the strip is replaced; then none.
    items.names = {L"a", L"b"};
    SendMessageW(m_bar, kBarSetIndexSource, 0, reinterpret_cast<LPARAM>(&items));
    Place();
    EXPECT_GT(BarWidth(), 7 * BorderUnit());
    SendMessageW(m_bar, kBarSetIndexSource, 0, 0);
    Place();
    EXPECT_EQ(BarWidth(), 7 * BorderUnit());
}

} // namespace
