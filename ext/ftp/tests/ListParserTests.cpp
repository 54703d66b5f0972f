// The LIST layouts: one table per layout, lines captured from servers beside the cases of each rule.
#include "listing/ListParser.h"
#include "listing/MlsdParser.h"

#include <gtest/gtest.h>
#include <array>
#include <string>

using namespace ftp;

namespace {

// Time gives seconds since 1970-01-01, as DateToTime does, plus the time of day; for example,
// Time(2000, 3, 1) is 951868800. The EXPECT_TRUE makes a table entry with an impossible date fail
// loudly instead of quietly becoming 0.
uint32_t Time(uint32_t year, uint32_t month, uint32_t day, uint32_t hours = 0, uint32_t minutes = 0) {
    uint32_t date = 0;
    EXPECT_TRUE(DateToTime(year, month, day, &date)) << year << "-" << month << "-" << day;
    // Hours and minutes are added as seconds: 14:07 adds (14 * 60 + 7) * 60 = 50820.
    return date + (hours * 60 + minutes) * 60;
}

// 2026-06-15 12:00 UTC: the "now" of every listing below.
ListClock Clock() {
    return ListClock::At(Time(2026, 6, 15, 12, 0));
}

// kNeither covers entries that are neither file nor folder, such as links, devices and an EPLF
// line with no type fact.
enum Kind { kFile, kDirectory, kNeither };

// A time of 0 marks an entry read without a usable date, and a size of 0 is expected where the
// layout carries none.
struct Case {
    const char* line;
    const char* name;
    Kind kind;
    uint64_t size;
    uint32_t time;
};

// A line is accepted when ParseListLine returns 1. The entry's name points into line, so line must
// stay alive until the name is compared.
void ExpectParsed(const Case& c, const ListClock& clock) {
    const std::string line = c.line;
    ListEntry entry;
    ASSERT_EQ(ParseListLine(&entry, line.data(), line.size(), clock), 1) << line;
    EXPECT_EQ(std::string(entry.name, entry.nameLength), c.name) << line;
    // directory and file are checked separately, so kNeither requires both to be false.
    EXPECT_EQ(entry.directory, c.kind == kDirectory) << line;
    EXPECT_EQ(entry.file, c.kind == kFile) << line;
    EXPECT_EQ(entry.size, c.size) << line;
    EXPECT_EQ(entry.time, c.time) << line;
}

void ExpectRejected(const std::string& line) {
    ListEntry entry;
    // nameLength starts at 99 so that a rejected line is shown to clear it to 0 rather than leave
    // it unchanged.
    entry.nameLength = 99;
    EXPECT_EQ(ParseListLine(&entry, line.data(), line.size(), Clock()), 0) << line;
    EXPECT_EQ(entry.nameLength, 0u) << line;
}

TEST(ListParser, ReadsUnixLines) {
    // For dates without a year, the year comes from the clock. Mar 5 falls before June 15 and
    // stays in 2026, while Jul 10 and Dec 14 would lie months ahead and go to 2025. A plain file
    // keeps " -> y" in its name, the device line gives its minor number 3 as the size, and
    // impossible dates such as Feb 30 or 25:61 leave time 0 without rejecting the line.
    const Case cases[] = {
        {"-rw-r--r--   1 owner    group        2048 Mar  5 14:07 notes.txt", "notes.txt", kFile, 2048,
         Time(2026, 3, 5, 14, 7)},
        {"-rw-r--r--   1 owner    group        2048 Mar  5  2019 notes.txt", "notes.txt", kFile, 2048,
         Time(2019, 3, 5)},
        {"drwxr-xr-x    2 ftp      ftp          4096 Jul 10  9:30 pub", "pub", kDirectory, 4096,
         Time(2025, 7, 10, 9, 30)},
        {"lrwxrwxrwx   1 root root 9 Jan  1  2020 docs -> /srv/docs", "docs", kNeither, 9, Time(2020, 1, 1)},
        {"-rw-r--r-- 1 u g 10 Jan  2  2021 name with  blanks.txt", "name with  blanks.txt", kFile, 10,
         Time(2021, 1, 2)},
        {"-rw-r--r-- 1 u g 10 Jan  2  2021 x -> y", "x -> y", kFile, 10, Time(2021, 1, 2)},
        // Numeric owner and group, no group, a size beyond 32 bits.
        {"-rw-r--r-- 1 0 0 1234 Jan  2  2021 n", "n", kFile, 1234, Time(2021, 1, 2)},
        {"-rw-r--r-- 1 owner 1234 JAN  2  2021 n", "n", kFile, 1234, Time(2021, 1, 2)},
        {"-rw-r--r-- 1 u g 5000000000 Dec 31  2024 big.iso", "big.iso", kFile, 5000000000ull,
         Time(2024, 12, 31)},
        // A device: "major, minor" in place of the size.
        {"crw-rw-rw- 1 root root 1, 3 Jan  1  2020 null", "null", kNeither, 3, Time(2020, 1, 1)},
        // NetWare: three more blanks before the name.
        {"d [R----F--] supervisor            512       Jan 16 18:53    login", "login", kDirectory, 512,
         Time(2026, 1, 16, 18, 53)},
        {"- [RWCEAFMS] rhesus             214059       Oct 20 15:27    cx.exe", "cx.exe", kFile, 214059,
         Time(2025, 10, 20, 15, 27)},
        // NetPresenz: a folder line without owner, and a file line.
        {"drwxrwxr-x               folder        2 May 10  1996 network", "network", kDirectory, 2,
         Time(1996, 5, 10)},
        {"-------r--         326  1391972  1392298 Nov 22  1995 MegaPhone.sit", "MegaPhone.sit", kFile,
         1392298, Time(1995, 11, 22)},
        // Captured from vsftpd, pure-ftpd and pyftpdlib.
        {"-rw-r--r--    1 0        0              13 Nov 14  2023 hello.txt", "hello.txt", kFile, 13,
         Time(2023, 11, 14)},
        {"drwxr-xr-x    2 0        0            4096 Dec 14 00:14 sub dir", "sub dir", kDirectory, 4096,
         Time(2025, 12, 14, 0, 14)},
        {"-rw-r--r--    1 0          0                  13 Nov 14  2023 hello.txt", "hello.txt", kFile, 13,
         Time(2023, 11, 14)},
        {"drwxr-xr-x    2 0          0                4096 Dec 14 00:14 sub dir", "sub dir", kDirectory, 4096,
         Time(2025, 12, 14, 0, 14)},
        {"-rw-r--r--   1 root     root           13 Nov 14  2023 hello.txt", "hello.txt", kFile, 13,
         Time(2023, 11, 14)},
        {"drwxr-xr-x   2 root     root         4096 Dec 14 00:14 sub dir", "sub dir", kDirectory, 4096,
         Time(2025, 12, 14, 0, 14)},
        // A date that does not exist is still an entry, without a time.
        {"-rw-r--r-- 1 u g 7 Feb 30  2021 odd", "odd", kFile, 7, 0},
        {"-rw-r--r-- 1 u g 7 Feb 10 25:61 odd", "odd", kFile, 7, 0},
    };
    for (const Case& c : cases)
        ExpectParsed(c, Clock());
}

TEST(ListParser, GuessesTheYearOfYearlessDatesFromTheListingsClock) {
    // Against the 2026-06-15 clock, Jul 10 of 2026 would be 25 days ahead and goes to 2025, while
    // Jun 20 is 5 days ahead and stays in 2026. Feb 29 is put in 2026, which has no such day, so
    // its time is 0.
    const struct {
        const char* line;
        uint32_t time;
    } cases[] = {
        // 340 days before now: last year. 360 days: this year, in the future. A year ago: this year.
        {"-rw-r--r-- 1 u g 1 Jul 10 10:00 f", Time(2025, 7, 10, 10, 0)},
        {"-rw-r--r-- 1 u g 1 Jun 20 10:00 f", Time(2026, 6, 20, 10, 0)},
        {"-rw-r--r-- 1 u g 1 Jun 14 10:00 f", Time(2026, 6, 14, 10, 0)},
        {"-rw-r--r-- 1 u g 1 Jan  3 10:00 f", Time(2026, 1, 3, 10, 0)},
        // 29 February exists only in the current year's guess.
        {"-rw-r--r-- 1 u g 1 Feb 29 10:00 f", 0},
    };
    for (const auto& c : cases)
        ExpectParsed({c.line, "f", kFile, 1, c.time}, Clock());

    // A later listing takes its own clock: the same line moves to the next year.
    const std::string line = "-rw-r--r-- 1 u g 1 Jan  3 10:00 f";
    ListEntry entry;
    // With a clock of 2027-02-01, Jan 3 has passed and is put in 2027. With a clock of 2028-03-01,
    // it is put in 2028.
    ASSERT_EQ(ParseListLine(&entry, line.data(), line.size(), ListClock::At(Time(2027, 2, 1))), 1);
    EXPECT_EQ(entry.time, Time(2027, 1, 3, 10, 0));
    ASSERT_EQ(ParseListLine(&entry, line.data(), line.size(), ListClock::At(Time(2028, 3, 1))), 1);
    EXPECT_EQ(entry.time, Time(2028, 1, 3, 10, 0));
    // 33 is the length of the literal. At 2029-01-01 Feb 29 lies ahead, so the year before is
    // taken, and 2028 has a 29 February, giving 2028-02-29 10:00.
    EXPECT_EQ(ParseListLine(&entry, "-rw-r--r-- 1 u g 1 Feb 29 10:00 f", 33, ListClock::At(Time(2029, 1, 1))),
              1);
    EXPECT_EQ(entry.time, Time(2028, 2, 29, 10, 0));
}

// EPLF lines hold comma-separated facts after the '+', ended by a tab before the name. "/" makes a
// folder, "r" a file, s gives the size and m the time in seconds since 1970. Empty facts are
// skipped, a line with no type fact is neither kind, and tabs after the first one belong to the
// name.
TEST(ListParser, ReadsEplfLines) {
    const Case cases[] = {
        {"+m900000000,/,\tpub", "pub", kDirectory, 0, 900000000},
        {"+i8388621.29609,m824255902,/,\tdev", "dev", kDirectory, 0, 824255902},
        {"+i8388621.44468,m839956783,r,s10376,up644,\tRFCEPLF", "RFCEPLF", kFile, 10376, 839956783},
        {"+r,s5000000000,\tbig", "big", kFile, 5000000000ull, 0},
        {"+\tbare", "bare", kNeither, 0, 0},
        {"+,,r,,\tname with\ttab", "name with\ttab", kFile, 0, 0},
    };
    for (const Case& c : cases)
        ExpectParsed(c, Clock());
}

TEST(ListParser, ReadsVmsLines) {
    // A .DIR name with a version is a folder and loses both suffixes, while other names lose only
    // the version. Sizes stay 0 whatever the block count, seconds in the time are dropped, and a
    // bare .DIR with nothing before the dot stays a file of that name.
    const Case cases[] = {
        {"ARCHIVE.DIR;1  1  12-MAR-2001 08:30 [SYSTEM] (RWE,RWE,RE,RE)", "ARCHIVE", kDirectory, 0,
         Time(2001, 3, 12, 8, 30)},
        {"CORE.DIR;1          1  8-SEP-1996 16:09 [SYSTEM] (RWE,RWE,RE,RE)", "CORE", kDirectory, 0,
         Time(1996, 9, 8, 16, 9)},
        {"00README.TXT;1      2 30-DEC-1996 17:44 [SYSTEM] (RWED,RWED,RE,RE)", "00README.TXT", kFile, 0,
         Time(1996, 12, 30, 17, 44)},
        {"LOGIN.COM;2   4/8   2-JAN-2020 23:59:59 [USER]", "LOGIN.COM", kFile, 0, Time(2020, 1, 2, 23, 59)},
        {".DIR;1 1 1-JAN-2000 00:00 x", ".DIR", kFile, 0, Time(2000, 1, 1)},
    };
    for (const Case& c : cases)
        ExpectParsed(c, Clock());
}

TEST(ListParser, ReadsMsDosLines) {
    // 12 AM is hour 0 and 12 PM is hour 12, so 12:05AM gives 00:05 and 07:15PM gives 19:15. A
    // two-digit year of 09 means 2009 and 98 means 1998. A four-digit year and a blank before PM
    // are read as well.
    const Case cases[] = {
        {"11-30-09  07:15PM       <DIR>          backup", "backup", kDirectory, 0,
         Time(2009, 11, 30, 19, 15)},
        {"11-30-09  12:05AM       <DIR>          backup", "backup", kDirectory, 0, Time(2009, 11, 30, 0, 5)},
        {"11-30-09  12:05PM       <DIR>          backup", "backup", kDirectory, 0, Time(2009, 11, 30, 12, 5)},
        {"11-30-09  07:15PM                 4096 backup", "backup", kFile, 4096, Time(2009, 11, 30, 19, 15)},
        {"04-27-98  09:09AM           5000000000 old image.iso", "old image.iso", kFile, 5000000000ull,
         Time(1998, 4, 27, 9, 9)},
        {"01-02-2021  11:00 PM       <DIR>          spaced", "spaced", kDirectory, 0,
         Time(2021, 1, 2, 23, 0)},
        {"02-30-21  11:00AM  1 impossible", "impossible", kFile, 1, 0},
    };
    for (const Case& c : cases)
        ExpectParsed(c, Clock());
}

// After a layout's own separator every byte is the name's: " a.txt" and "a.txt" are two files.
TEST(ListParser, EveryLayoutKeepsTheBlanksThatBeginAName) {
    const struct {
        bool mlsd;
        const char* line;
        const char* name;
    } cases[] = {
        {false, "-rw-r--r--   1 owner    group        2048 Mar  5 14:07  leading.txt", " leading.txt"},
        {false, "-rw-r--r--   1 owner    group        2048 Mar  5  2019   two.txt", "  two.txt"},
        {false, "lrwxrwxrwx   1 root root 9 Jan  1  2020  docs -> /srv/docs", " docs"},
        {false, "- [RWCEAFMS] rhesus             214059       Oct 20 15:27     cx.exe", " cx.exe"},
        {false, "drwxrwxr-x               folder        2 May 10  1996  network", " network"},
        {false, "+i8388621.44468,m839956783,r,s10376,\t RFCEPLF", " RFCEPLF"},
        {false, "11-30-09  07:15PM       <DIR>           backup", " backup"},
        {false, "11-30-09  07:15PM                 4096  backup", " backup"},
        {false, "01-02-2021  11:00 PM       <DIR>            two", "  two"},
        {false, "11-30-09  07:15PM <DIR> short marker padding", "short marker padding"},
        {true, "type=file;size=1;  leading", " leading"},
    };
    // The mlsd flag chooses the parser. The <DIR> line with a single blank before its name reads
    // the name from just after that blank, while the wider paddings above leave their extra blanks
    // in the name.
    for (const auto& c : cases) {
        const std::string line = c.line;
        ListEntry entry;
        const int read = c.mlsd ? ParseMlsdLine(&entry, line.data(), line.size())
                                : ParseListLine(&entry, line.data(), line.size(), Clock());
        ASSERT_EQ(read, 1) << line;
        EXPECT_EQ(std::string(entry.name, entry.nameLength), c.name) << line;
    }
}

TEST(ListParser, RejectsWhatNoLayoutReads) {
    // Each line must be rejected. These include header lines, EPLF without the tab, Unix lines
    // with no name or with neither a time nor a year, VMS lines with a bad month or nothing after
    // the time or the name, and MS-DOS lines with a 24-hour time or no name.
    for (const char* line : {
             "", "+", "x", "total 14", "Total of 3 files, 12 blocks.",
             "+m900000000,/,pub",                            // EPLF without a tab
             "-rw-r--r-- 1 u g 10 Jan  2  2021",             // no name
             "drwx 1 u g 0 Mar  5 123 x",                    // neither time nor year
             "-rw-r--r-- 1 u g",                             // cut short
             "ARCHIVE.DIR;1  1  12-FOO-2001 08:30 [SYSTEM]", // not a month
             "ARCHIVE.DIR;1  1  12-MAR-2001 08:30",          // the line ends in the time
             "ARCHIVE.DIR;1",                                // nothing after the name
             "11-30-09  19:15       <DIR>          Apple",   // 24-hour time: no AM or PM
             "11-30-09  19:15       <DIR>          backup",
             "11-30-09  07:15PM       <DIR>", // no name
             "11-30-09",                      // a date alone
         })
        ExpectRejected(line);
}

TEST(ListParser, MatchesMonthNamesOfExactlyThreeLetters) {
    // Month names match in any letter case and only with exactly three letters. A byte above 0x7F
    // gives 0, as do four or two letters.
    EXPECT_EQ(MonthFromName("jan", 3), 1);
    EXPECT_EQ(MonthFromName("DEC", 3), 12);
    EXPECT_EQ(MonthFromName("mAy", 3), 5);
    EXPECT_EQ(MonthFromName("janu", 4), 0);
    EXPECT_EQ(MonthFromName("ja", 2), 0);
    EXPECT_EQ(MonthFromName("j\x80n", 3), 0);
}

TEST(ListParser, ConvertsDatesOnlyWhenTheyExist) {
    // t starts at 1 so that the 1970-01-01 result proves 0 is written.
    uint32_t t = 1;
    EXPECT_TRUE(DateToTime(1970, 1, 1, &t));
    EXPECT_EQ(t, 0u);
    EXPECT_TRUE(DateToTime(2000, 3, 1, &t));
    EXPECT_EQ(t, 951868800u);
    // 4294944000 is 23296 seconds below 2^32, less than the 86400 seconds of a day. So 2106-02-07
    // is the last date that fits in 32 bits, and 2106-02-08 is refused below.
    EXPECT_TRUE(DateToTime(2106, 2, 7, &t));
    EXPECT_EQ(t, 4294944000u);
    // The refused dates are one before 1970, one past the 32-bit end, February 29 in a non-leap
    // year, day 31 of a 30-day month, months 0 and 13, day 0, and a huge year.
    for (auto date : {std::array<uint32_t, 3>{1969, 12, 31},
                      {2106, 2, 8},
                      {2021, 2, 29},
                      {2021, 4, 31},
                      {2021, 0, 1},
                      {2021, 13, 1},
                      {2021, 1, 0},
                      {4000000000u, 1, 1}})
        EXPECT_FALSE(DateToTime(date[0], date[1], date[2], &t))
            << date[0] << "-" << date[1] << "-" << date[2];
    // year is the calendar year of the clock's time, so one minute before 2025 still counts as
    // 2024.
    EXPECT_EQ(ListClock::At(Time(2024, 12, 31, 23, 59)).year, 2024);
    EXPECT_EQ(ListClock::At(Time(2025, 1, 1)).year, 2025);
}

} // namespace
