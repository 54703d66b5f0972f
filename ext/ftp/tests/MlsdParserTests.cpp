// Machine listings and the check of names that become items.
#include "listing/ListNames.h"
#include "listing/MlsdParser.h"

#include <gtest/gtest.h>
#include <string>

using namespace ftp;

namespace {

// Builds an expected timestamp: DateToTime gives the value for the start of the day, then the
// seconds into the day are added. For example, 03:04:05 adds (3 * 60 + 4) * 60 + 5 = 11045. An
// invalid date fails the test and leaves only those seconds.
uint32_t Time(uint32_t year, uint32_t month, uint32_t day, uint32_t hours, uint32_t minutes,
              uint32_t seconds) {
    uint32_t date = 0;
    EXPECT_TRUE(DateToTime(year, month, day, &date));
    return date + (hours * 60 + minutes) * 60 + seconds;
}

// Each row must parse to exactly one entry. Fact names match in any case, so "Type=DIR" is
// accepted. Fractional seconds after modify are ignored. "sizd" is read like "size". The name is
// everything after the first "; ", so blanks and semicolons stay in it. A symlink type sets
// neither flag. A size or time of 0 means the fact was absent or refused, while the entry itself
// survives.
TEST(MlsdParser, ReadsFactsAndTheName) {
    const struct {
        const char* line;
        const char* name;
        bool directory, file;
        uint64_t size;
        uint32_t time;
    } cases[] = {
        {"type=file;size=1024;modify=20230102030405;perm=r; a b;c.txt", "a b;c.txt", false, true, 1024,
         Time(2023, 1, 2, 3, 4, 5)},
        {"Type=DIR;Modify=19990101000000.123;UNIX.mode=0755; pub", "pub", true, false, 0,
         Time(1999, 1, 1, 0, 0, 0)},
        {"type=dir;sizd=4096; sized", "sized", true, false, 4096, 0},
        {"type=file;size=5000000000; big", "big", false, true, 5000000000ull, 0},
        {"type=OS.unix=slink:/srv;modify=20200101000000; link", "link", false, false, 0,
         Time(2020, 1, 1, 0, 0, 0)},
        // Malformed values are left out, the entry stays.
        {"type=file;size=12a;modify=2023010203; bad", "bad", false, true, 0, 0},
        {"type=file;modify=20230230000000; no date", "no date", false, true, 0, 0},
        // Captured from pure-ftpd and pyftpdlib.
        {"type=dir;sizd=4096;modify=20261214001440;UNIX.mode=0755;UNIX.uid=0;UNIX.gid=0;unique=fe00gab4017; "
         "sub dir",
         "sub dir", true, false, 4096, Time(2026, 12, 14, 0, 14, 40)},
        {"type=file;size=13;modify=20231114221320;UNIX.mode=0644;UNIX.uid=0;UNIX.gid=0;unique=fe00gab4016; "
         "hello.txt",
         "hello.txt", false, true, 13, Time(2023, 11, 14, 22, 13, 20)},
        {"modify=20261214001447;perm=eldfmMTcp;size=4096;type=dir;unique=fe00gab401b; sub dir", "sub dir",
         true, false, 4096, Time(2026, 12, 14, 0, 14, 47)},
        {"modify=20231114221320;perm=radfwMT;size=13;type=file;unique=fe00gab401a; hello.txt", "hello.txt",
         false, true, 13, Time(2023, 11, 14, 22, 13, 20)},
    };
    for (const auto& c : cases) {
        const std::string line = c.line;
        ListEntry entry;
        // ASSERT leaves the whole test at the first line that yields no entry, since the field
        // checks after it would be meaningless.
        ASSERT_EQ(ParseMlsdLine(&entry, line.data(), line.size()), 1) << line;
        // The name is given as a pointer and a length rather than a terminated string, so it is
        // copied by length.
        EXPECT_EQ(std::string(entry.name, entry.nameLength), c.name) << line;
        EXPECT_EQ(entry.directory, c.directory) << line;
        EXPECT_EQ(entry.file, c.file) << line;
        EXPECT_EQ(entry.size, c.size) << line;
        EXPECT_EQ(entry.time, c.time) << line;
    }
}

// Each of these must give 0 with no name: cdir and pdir entries in any case, an empty line, a line
// with no facts before the blank, a name not separated by "; ", facts not closed by ';', a line
// without a type fact, and a type with no following semicolon.
TEST(MlsdParser, RejectsTheFolderItselfItsParentAndMalformedLines) {
    for (const char* line :
         {"type=cdir;modify=20230102030405; /pub", "type=pdir; ..", "TYPE=CDIR; .", "", " name",
          "type=file;size=1;name", "type=file;size=1 ", "size=1; untyped", "type=file no semicolon"}) {
        ListEntry entry;
        EXPECT_EQ(ParseMlsdLine(&entry, line, strlen(line)), 0) << line;
        EXPECT_EQ(entry.nameLength, 0u) << line;
    }
}

// Refused are the empty name, "." and "..", any slash or backslash, and control characters (tab,
// newline, DEL, escape). Dots elsewhere, blanks, non-ASCII letters and semicolons are accepted.
TEST(ListNames, RefusesNamesThatLeaveTheFolder) {
    for (const wchar_t* name :
         {L"", L".", L"..", L"a/b", L"a\\b", L"/", L"\\", L"tab\there", L"nl\n", L"del\x7f", L"\x1b[31mred"})
        EXPECT_FALSE(IsUsableListName(name, wcslen(name))) << name;
    for (const wchar_t* name :
         {L"...", L".hidden", L"a..b", L"name with blanks", L"caf\u00e9", L"\u8868.txt", L"a;1"})
        EXPECT_TRUE(IsUsableListName(name, wcslen(name)));
    // The length, not a terminating NUL, bounds the check, so the NUL inside the three characters
    // is seen and refused.
    EXPECT_FALSE(IsUsableListName(L"a\0b", 3));
}

} // namespace
