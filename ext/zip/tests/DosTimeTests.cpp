// DOS date and time packing.
#include "archive/DosTime.h"

#include <gtest/gtest.h>

using namespace zip;

namespace {

// Zeroes the whole struct first, so wDayOfWeek and wMilliseconds stay 0 and only the six given
// fields can reach the packed value.
SYSTEMTIME Time(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME t = {};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

// The second case shows the layout: year minus 1980 from bit 25, month from bit 21, day from 16,
// hour from 11, minute from 5, and seconds halved in the low bits. So 1980-01-01 00:00:00 packs as
// (1 << 21) | (1 << 16) = 0x00210000, and 59 seconds packs as 29. Years before 1980 or after 2107
// clamp to the first or the last value.
TEST(DosTime, PacksFieldsIntoOneValue) {
    const struct {
        SYSTEMTIME time;
        uint32_t packed;
    } cases[] = {
        {Time(1980, 1, 1, 0, 0, 0), 0x00210000},
        {Time(2010, 9, 7, 13, 45, 30),
         (30u << 25) | (9u << 21) | (7u << 16) | (13u << 11) | (45u << 5) | 15u},
        {Time(2107, 12, 31, 23, 59, 58), 0xFF9FBF7D},
        {Time(2024, 2, 29, 12, 0, 59),
         (44u << 25) | (2u << 21) | (29u << 16) | (12u << 11) | 29u}, // odd second
        {Time(1970, 6, 1, 10, 0, 0), 0x00210000},                     // before 1980
        {Time(2200, 1, 1, 0, 0, 0), 0xFF9FBF7D},                      // after 2107
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackDosTime(c.time), c.packed) << c.time.wYear;
}

TEST(DosTime, UnpacksValidValuesOnly) {
    SYSTEMTIME t;
    ASSERT_TRUE(UnpackDosTime(PackDosTime(Time(2010, 9, 7, 13, 45, 30)), &t));
    EXPECT_EQ(t.wYear, 2010);
    EXPECT_EQ(t.wMonth, 9);
    EXPECT_EQ(t.wDay, 7);
    EXPECT_EQ(t.wHour, 13);
    EXPECT_EQ(t.wMinute, 45);
    EXPECT_EQ(t.wSecond, 30);
    // Each rejected value has a field out of range: 0 has month 0 and day 0, and 0x01A10000 >> 21
    // gives month 13.
    for (uint32_t bad : {0xFFFFFFFFu, 0u, 0x00200000u /* day 0 */, 0x01A10000u /* month 13 */})
        EXPECT_FALSE(UnpackDosTime(bad, &t)) << std::hex << bad;
}

// Going from packed to FILETIME and back must give the same value, and this path refuses the
// all-ones value too.
TEST(DosTime, RoundTripsThroughFileTimes) {
    const uint32_t packed = PackDosTime(Time(2010, 9, 7, 13, 45, 30));
    FILETIME file;
    ASSERT_TRUE(FileTimeFromDosTime(packed, &file));
    EXPECT_EQ(DosTimeFromFileTime(file), packed);
    EXPECT_FALSE(FileTimeFromDosTime(0xFFFFFFFF, &file));
}

} // namespace
