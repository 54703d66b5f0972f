// Dates in every form servers send them: ISO 8601 with and without a zone, RFC 1123, the day-first
// forms; and the texts that are no date.
#include "multistatus/DavDate.h"

#include <gtest/gtest.h>

using webdav::ParseDavDate;

namespace {

SYSTEMTIME Calendar(const FILETIME& time) {
    SYSTEMTIME calendar{};
    FileTimeToSystemTime(&time, &calendar);
    return calendar;
}

struct DateCase {
    const char* text;
    int year, month, day, hour, minute, second;
};

TEST(DavDate, ReadsEveryFormIntoUtc) {
    const DateCase cases[] = {
        {"Thu, 15 Jan 2009 10:20:30 GMT", 2009, 1, 15, 10, 20, 30},
        {"2009-01-15T10:20:30-05:00", 2009, 1, 15, 15, 20, 30},
        {"2009-01-15T10:20:30+02:00", 2009, 1, 15, 8, 20, 30},
        {"2009-01-15T00:20:30+02:00", 2009, 1, 14, 22, 20, 30},  // the zone moves the day back
        {"2026-12-14T02:26:46Z", 2026, 12, 14, 2, 26, 46},      // Apache's creationdate
        {"2009-01-15T10:20:30.123Z", 2009, 1, 15, 10, 20, 30},   // fractions are passed over
        {"2009/01/15 10.20.30", 2009, 1, 15, 10, 20, 30},
        {"15-01-2009 10:20:30", 2009, 1, 15, 10, 20, 30},
        {"15/01/2009", 2009, 1, 15, 0, 0, 0},
        {"Sun, 06 Nov 1994 08:49:37 GMT", 1994, 11, 6, 8, 49, 37},
        {"06 Dec 2100 23:59:59", 2100, 12, 6, 23, 59, 59},
        {"10:20:30 2009-01-15", 2009, 1, 15, 10, 20, 30},        // the time may come first
    };
    for (const DateCase& c : cases) {
        FILETIME time;
        ASSERT_TRUE(ParseDavDate(c.text, &time)) << c.text;
        const SYSTEMTIME got = Calendar(time);
        EXPECT_EQ(got.wYear, c.year) << c.text;
        EXPECT_EQ(got.wMonth, c.month) << c.text;
        EXPECT_EQ(got.wDay, c.day) << c.text;
        EXPECT_EQ(got.wHour, c.hour) << c.text;
        EXPECT_EQ(got.wMinute, c.minute) << c.text;
        EXPECT_EQ(got.wSecond, c.second) << c.text;
    }
}

TEST(DavDate, RefusesTextsWithoutAValidDate) {
    const char* const texts[] = {
        "",
        "10:20:30",                      // a time alone
        "Thu, 15 Foo 2009 10:20:30 GMT",  // an unknown month is an error, not January
        "Thu, 15 jan 2009 10:20:30 GMT",  // month names are compared exactly
        "2009-13-01",
        "2009-02-30",
        "2009-01-15T25:00:00Z",
        "yesterday",
    };
    for (const char* text : texts) {
        FILETIME time{1, 1};
        EXPECT_FALSE(ParseDavDate(text, &time)) << text;
        EXPECT_EQ(time.dwLowDateTime | time.dwHighDateTime, 0u) << text;
    }
    FILETIME time;
    EXPECT_FALSE(ParseDavDate(nullptr, &time));
}

} // namespace
