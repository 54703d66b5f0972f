// The reader of one line of a LIST reply. Servers write their listings in one of four layouts: the
// easily parsed list format (lines beginning with '+'), Unix "ls -l" (and the NetWare and NetPresenz
// variants), VMS and MultiNet (names with a ";version"), and MS-DOS (lines beginning with a date).
// Anything else (totals, banners, empty lines) is rejected and the caller drops the line.
//
// Names stay in the server's bytes: the caller converts them from the connection's code page and
// decides whether they are usable as item names (ListNames.h). Dates are taken as written, as if UTC.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace ftp {

struct ListEntry {
    const char* name; // into the parsed line, not terminated
    size_t nameLength;
    bool directory;
    bool file;     // a plain file; a link is neither
    uint64_t size; // bytes, 0 when the layout gives none
    uint32_t time; // seconds since 1970-01-01 00:00, 0 when none or not a real date
};

// The clock of one listing: dates written without a year are placed relative to `now`, which the
// listing reader takes when the listing starts (a long-running process must not keep a stale year).
struct ListClock {
    uint32_t now = 0; // seconds since 1970 (UTC)
    int year = 1970;  // the calendar year of `now`

    static ListClock At(uint32_t now);
    static ListClock Current();
};

// 1 when the line was read into `entry`, 0 when it was rejected. `line` holds `length` bytes
// without the line end.
int ParseListLine(ListEntry* entry, const char* line, size_t length, const ListClock& clock);

// Month number 1 to 12 of an English three-letter abbreviation (any case), 0 for anything else.
int MonthFromName(const char* text, size_t length);

// Seconds since 1970 of a calendar date at 00:00. False for a date that does not exist (month 0, 31
// April) or that a 32-bit count of seconds since 1970 cannot hold.
bool DateToTime(uint32_t year, uint32_t month, uint32_t day, uint32_t* time);

// Midnight of a date written without a year: in the previous calendar year when that lies less than
// 350 days before now, else in the current year (which may lie in the future). False when the date
// does not exist in either year.
bool GuessYearTime(uint32_t month, uint32_t day, const ListClock& clock, uint32_t* time);

} // namespace ftp
