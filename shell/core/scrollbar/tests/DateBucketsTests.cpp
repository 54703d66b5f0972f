// The date strip's buckets and labels, with times given in UTC and no zone bias, so that the results
// do not depend on the machine's zone.
#include "scrollbar/DateBuckets.h"
#include "scrollbar/DateLabels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

// The calendar fields go straight to SystemTimeToFileTime with no local-time conversion, so the
// FILETIME is the UTC instant of those fields. Seconds and milliseconds stay zero. If the
// conversion fails, the result stays all-zero.
FILETIME At(int year, int month, int day, int hour = 0, int minute = 0) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    FILETIME file{};
    SystemTimeToFileTime(&time, &file);
    return file;
}

// Covers the items 0 to size − 1. The callback returns pointers into `times`, which outlives the
// call.
std::optional<DateScale> Scale(const std::vector<FILETIME>& times) {
    return BuildDateScale(0, static_cast<int>(times.size()) - 1,
                          [&](int index) { return &times[static_cast<size_t>(index)]; }, 0);
}

// Expected labels are formatted through the same GetDateFormatW picture in the user's locale, so
// the month and day names match whatever language the machine uses. A format failure yields an
// empty string.
std::wstring Picture(const SYSTEMTIME& time, const wchar_t* picture) {
    wchar_t text[64] = L"";
    GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, picture, text, 64);
    return text;
}

struct UnitCase {
    const char* name;
    FILETIME first, last;
    DateUnit unit;
    int buckets;
};

// Bucket counts include both ends. For example, 9:15 to 9:50 is 50 − 15 + 1 = 36 minutes, and 9:00
// to 10:35 is exactly 96 minutes, while 10:36 would need 97 and so switches to the hours 9 and 10.
// From 8:00 to 20:10 there are 13 hours, and February 2024 has 29 days. The last assertion shows
// that 101 years give no scale at all.
TEST(TouchListDates, TheSmallestUnitThatNeedsAtMost96Buckets) {
    const UnitCase cases[] = {
        {"within an hour: minutes", At(2024, 3, 5, 9, 15), At(2024, 3, 5, 9, 50), DateUnit::Minute, 36},
        {"96 minutes still fit", At(2024, 3, 5, 9, 0), At(2024, 3, 5, 10, 35), DateUnit::Minute, 96},
        {"97 minutes take hours", At(2024, 3, 5, 9, 0), At(2024, 3, 5, 10, 36), DateUnit::Hour, 2},
        {"within a day: hours", At(2024, 3, 5, 8, 0), At(2024, 3, 5, 20, 10), DateUnit::Hour, 13},
        {"a month: days", At(2024, 2, 1), At(2024, 2, 29, 23, 59), DateUnit::Day, 29},
        {"five years: months", At(2019, 1, 10), At(2023, 12, 31), DateUnit::Month, 60},
        {"ninety years", At(1930, 6, 1), At(2019, 1, 1), DateUnit::Year, 90},
        {"descending", At(2024, 3, 5, 20, 0), At(2024, 3, 5, 8, 0), DateUnit::Hour, 13},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scale = Scale({c.first, c.last});
        ASSERT_TRUE(scale.has_value());
        EXPECT_EQ(scale->unit, c.unit);
        EXPECT_EQ(scale->Count(), c.buckets);
        // With two items, the first bucket starts at item 0 and the last at item 1, in both
        // directions. Descending, the later time is item 0.
        EXPECT_EQ(scale->buckets.front().first, 0);
        EXPECT_EQ(scale->buckets.back().first, 1);
    }
    EXPECT_FALSE(Scale({At(1900, 1, 1), At(2000, 1, 1)}).has_value()) << "101 years";
}

// Minute buckets run from 9:00 to 9:10, eleven in all. Bucket 5 (9:05) starts at item 2 and holds
// three items, and bucket 3 (9:03) is empty, shown by a first of −1. Reversed, bucket 0 is 9:10
// (item 0), bucket 5 starts at item 1, and bucket 10 (9:00) starts at item 4.
TEST(TouchListDates, ItemsFallIntoTheBucketOfTheirTime) {
    const std::vector<FILETIME> times = {At(2024, 3, 5, 9, 0), At(2024, 3, 5, 9, 0), At(2024, 3, 5, 9, 5),
                                         At(2024, 3, 5, 9, 5), At(2024, 3, 5, 9, 5), At(2024, 3, 5, 9, 10)};
    const auto up = Scale(times);
    ASSERT_TRUE(up.has_value());
    EXPECT_TRUE(up->ascending);
    EXPECT_EQ(up->buckets[0].count, 2);
    EXPECT_EQ(up->buckets[5].first, 2);
    EXPECT_EQ(up->buckets[5].count, 3);
    EXPECT_EQ(up->buckets[3].first, -1);
    EXPECT_EQ(up->largest, 3);
    EXPECT_EQ(up->BucketStart(5).wMinute, 5);

    const std::vector<FILETIME> reversed(times.rbegin(), times.rend());
    const auto down = Scale(reversed);
    ASSERT_TRUE(down.has_value());
    EXPECT_FALSE(down->ascending);
    EXPECT_EQ(down->buckets[0].first, 0) << "the latest time first";
    EXPECT_EQ(down->buckets[5].first, 1);
    EXPECT_EQ(down->buckets[10].first, 4);
    EXPECT_EQ(down->BucketStart(10).wMinute, 0);
}

// Hour scales show whole hours at both ends: 8:20 gives 08:00, and 20:10 gives 20:00. The day and
// month end labels are compared with locale pictures of their buckets' starts, here March 20 and
// January.
TEST(TouchListDates, EndLabelsShowWhatDiffers) {
    const auto sameDay = Scale({At(2024, 3, 5, 9, 15), At(2024, 3, 5, 9, 50)});
    EXPECT_EQ(DateEndLabels(*sameDay), std::make_pair(std::wstring(L"09:15"), std::wstring(L"09:50")));
    const auto hours = Scale({At(2024, 3, 5, 8, 20), At(2024, 3, 5, 20, 10)});
    EXPECT_EQ(DateEndLabels(*hours), std::make_pair(std::wstring(L"08:00"), std::wstring(L"20:00")));
    const auto years = Scale({At(2019, 1, 10), At(2023, 12, 31)});
    EXPECT_EQ(DateEndLabels(*years), std::make_pair(std::wstring(L"2019"), std::wstring(L"2023")));
    const auto days = Scale({At(2024, 3, 1), At(2024, 3, 20)});
    EXPECT_EQ(DateEndLabels(*days).second, Picture(days->BucketStart(19), L"MMM d"));
    const auto months = Scale({At(2024, 1, 1), At(2024, 7, 20)});
    EXPECT_EQ(DateEndLabels(*months).first, Picture(months->BucketStart(0), L"MMM"));
}

// "Today" is fixed at March 20, 2024, so the relative choices do not depend on the clock. Minute
// bucket 3 from 9:15 is 9:18. An hour scale that crosses midnight adds the day above the time.
// March 14 (six days back) shows its weekday, while March 13 (seven days back) shows month and
// day. A month scale from November 2023 labels January 2024 by its year.
TEST(TouchListDates, BubbleLabelsByUnit) {
    SYSTEMTIME today{};
    today.wYear = 2024, today.wMonth = 3, today.wDay = 20;
    const auto minutes = Scale({At(2024, 3, 5, 9, 15), At(2024, 3, 5, 9, 50)});
    EXPECT_EQ(DateBucketLabel(*minutes, 3, today), L"09:18");
    const auto twoDays = Scale({At(2024, 3, 5, 20, 0), At(2024, 3, 6, 8, 0)});
    EXPECT_EQ(DateBucketLabel(*twoDays, 1, today), Picture(twoDays->BucketStart(1), L"MMM d") + L"\n21:00");

    const auto days = Scale({At(2024, 3, 1), At(2024, 3, 20)});
    EXPECT_EQ(DateBucketLabel(*days, 13, today), Picture(days->BucketStart(13), L"ddd")) << "six days before";
    EXPECT_EQ(DateBucketLabel(*days, 12, today), Picture(days->BucketStart(12), L"MMM d")) << "a week before";

    const auto thisYear = Scale({At(2024, 1, 1), At(2024, 7, 20)});
    EXPECT_EQ(DateBucketLabel(*thisYear, 2, today), Picture(thisYear->BucketStart(2), L"MMM"));
    const auto acrossYears = Scale({At(2023, 11, 1), At(2024, 7, 20)});
    EXPECT_EQ(DateBucketLabel(*acrossYears, 2, today), L"2024") << "January of the second year";
    const auto years = Scale({At(1990, 1, 1), At(2020, 1, 1)});
    EXPECT_EQ(DateBucketLabel(*years, 5, today), L"1995");
}

} // namespace
} // namespace shell
