// The progress window's texts: labels, shortened paths, characters per line, speed and time left.
#include "services/ProgressTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using shell::CompactPath;
using shell::FormatRemaining;
using shell::LabelPrefix;
using shell::PathCharsFor;
using shell::RemainingMilliseconds;

const std::wstring k29(29, L'z');
const std::wstring k30(30, L'a');
const std::wstring k33 = k30 + L"bcd";

TEST(ProgressTexts, LabelPrefixesAreCutTo30AndGetAColonWhenShorter) {
    struct Case {
        const wchar_t* label;
        std::wstring expected;
    } cases[] = {
        {nullptr, L""},
        {L"", L""},
        {L"源", L"源: "},
        {L"From", L"From: "},
        {k30.c_str(), k30},                         // exactly 30: no room for ": "
        {k33.c_str(), k30},                         // longer: cut, and no ": " either
        {k29.c_str(), k29 + L": "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelPrefix(c.label), c.expected) << (c.label ? c.label : L"(null)");
}

TEST(ProgressTexts, LongPathsKeepTheirTailBehindThreeDots) {
    struct Case {
        std::wstring path;
        int maxChars;
        std::wstring expected;
    } cases[] = {
        {L"\\My Documents\\a.txt", 19, L"\\My Documents\\a.txt"}, // exactly the maximum
        {L"\\My Documents\\a.txt", 12, L"...nts\\a.txt"},        // the last 12, their first three replaced
        {L"\\abcdefghijklmnop\\x.bin", 10, L"...p\\x.bin"},
        {L"", 10, L""},
    };
    for (const auto& c : cases) {
        const std::wstring shown = CompactPath(c.path, c.maxChars);
        EXPECT_EQ(shown, c.expected) << c.path << " at " << c.maxChars;
        EXPECT_LE(shown.size(), static_cast<size_t>(c.maxChars));
    }
}

TEST(ProgressTexts, PathCharsFollowTheFontButNeverDropBelowTheMinimum) {
    struct Case {
        int screenWidth, xWidth, expected;
    } cases[] = {
        {240, 6, 35},   // 240 / 6 - 5
        {480, 12, 35},  // a high-resolution screen with a font twice as large
        {320, 6, 48},
        {240, 40, 10},  // a huge font: 240 / 40 - 5 = 1, which would show nothing readable
        {120, 30, 10},  // 120 / 30 - 5 < 0
        {240, 0, 35},   // no font measured yet: the screen-width estimate 240 * 35 / 240
        {480, -1, 70},
        {40, 0, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathCharsFor(c.screenWidth, c.xWidth), c.expected) << c.screenWidth << " / " << c.xWidth;
}

TEST(ProgressTexts, RemainingTimeIsRoundedToTheUnitItIsShownIn) {
    struct Case {
        uint64_t ms;
        std::wstring expected;
    } cases[] = {
        {0, L"0s"},
        {59'999, L"59s"},
        {60'000, L"1m"},
        {90'000, L"2m"},            // (90 + 30) / 60
        {89'000, L"1m"},
        {59 * 60'000 + 59'999, L"60m"}, // 59 whole minutes: still minutes, rounded up
        {60 * 60'000, L"1h"},
        {130 * 60'000, L"2h"},      // 2 h 10 min
        {150 * 60'000, L"3h"},      // half an hour rounds up
        {1000ull * 3600 * 24 * 365 * 100, L"876000h"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatRemaining(c.ms), c.expected) << c.ms;
}

TEST(ProgressTexts, TheEstimateNeverOverflowsAndIsNoneBeforeProgressOrWhenPast) {
    struct Case {
        uint64_t upper, position, elapsed;
        std::optional<uint64_t> expected;
    } cases[] = {
        {100, 0, 5000, std::nullopt},          // nothing moved yet
        {100, 100, 5000, std::nullopt},        // done: nothing left
        {100, 50, 5000, 5000},
        {781, 1, 10'000, 7'800'000},           // 2 h 10 min left
        // 1 TiB at half way after 2^24 ms: upper x elapsed is 2^64, one past what 64 bits hold.
        {1ull << 40, 1ull << 39, 1ull << 24, 1ull << 24},
        // A remaining time beyond 64 bits of milliseconds is shown as the longest there is.
        {~0ull, 1, ~0ull / 2, ~0ull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemainingMilliseconds(c.upper, c.position, c.elapsed), c.expected)
            << c.upper << " " << c.position << " " << c.elapsed;
}

TEST(ProgressTexts, SpeedIsKilobytesPerSecondWithOneDecimal) {
    EXPECT_EQ(shell::FormatSpeed(3072, 3000), L"1.0 kB/s");
    EXPECT_EQ(shell::FormatSpeed(0, 3001), L"0.0 kB/s");
    // 5 GiB in 4 s: the count of bytes does not fit 32 bits.
    EXPECT_EQ(shell::FormatSpeed(5ull << 30, 4000), L"1310720.0 kB/s");
}

TEST(ProgressTexts, ThePlaceholderIsReplacedWithoutPrintf) {
    EXPECT_EQ(shell::FillPlaceholder(L"剩余%s", L"2m"), L"剩余2m");
    EXPECT_EQ(shell::FillPlaceholder(L"%s left", L"59s"), L"59s left");
    // A translation with a stray conversion must not read arguments that are not there.
    EXPECT_EQ(shell::FillPlaceholder(L"%d%% %s", L"1h"), L"%d%% 1h");
}

} // namespace
