// The four LIST layouts, read byte by byte. Every index is checked against the line's length: the
// lines come from servers and are taken as hostile.
#include "listing/ListParser.h"

#include <windows.h>
#include <string.h>

namespace ftp {

namespace {

constexpr uint32_t kDay = 86400;
// A yearless date goes to the previous year only when that lies less than this before now, so a
// date up to about fifteen days after today's month and day stays in the current year.
constexpr uint32_t kGuessWindow = 350 * kDay;
// MS-DOS layout: from the start of the "<DIR>" marker to the start of the name.
constexpr size_t kMarkerToName = 15;

// The value of the bytes read as decimal digits, without a check that they are digits (the
// layouts are loose; a field of letters gives a meaningless but harmless number).
template <typename T> T Decimal(const char* text, size_t length) {
    // Unsigned arithmetic wraps without a check; for "2024" the steps are 2, 20, 202, 2024, and an
    // empty field gives 0.
    T value = 0;
    for (size_t i = 0; i < length; ++i)
        value = static_cast<T>(value * 10 + static_cast<T>(static_cast<unsigned char>(text[i]) - '0'));
    return value;
}

bool IsLeap(uint32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

uint32_t DaysInMonth(uint32_t year, uint32_t month) {
    static const uint8_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12: DateToTime tests the range first, and its || chain stops before this
    // is called.
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Midnight of the date plus a time of day; false (and no time) when any part is out of range.
bool DateAndTime(bool dateValid, uint32_t date, uint32_t hours, uint32_t minutes, uint32_t seconds,
                 uint32_t* time) {
    // A seconds value of 60 is let through for a leap second; the sum is widened to 64 bits so a
    // time past the 32-bit range is refused instead of wrapping.
    if (!dateValid || hours > 23 || minutes > 59 || seconds > 60) return false;
    const uint64_t value = uint64_t(date) + (uint64_t(hours) * 60 + minutes) * 60 + seconds;
    if (value > UINT32_MAX) return false;
    *time = static_cast<uint32_t>(value);
    return true;
}

void SetTime(ListEntry* entry, bool dateValid, uint32_t date, uint32_t hours, uint32_t minutes) {
    uint32_t time = 0;
    // An impossible date or time still keeps the entry, with time 0 as ListEntry defines for none;
    // seconds are always 0 here.
    entry->time = DateAndTime(dateValid, date, hours, minutes, 0, &time) ? time : 0;
}

// The position of the first `c` at or after `from`, or `length`.
size_t Find(const char* line, size_t length, size_t from, char c) {
    while (from < length && line[from] != c)
        ++from;
    return from;
}

size_t Skip(const char* line, size_t length, size_t from, char c) {
    while (from < length && line[from] == c)
        ++from;
    return from;
}

// EPLF: facts follow the '+', each ends at ',', and the first tab starts the name; `fact` is where
// the current fact begins. For "+/,m100,\tdocs" the facts are "/" (directory) and "m100" (time
// 100), and the name is "docs".
int ParseEplf(ListEntry* entry, const char* line, size_t length) {
    size_t fact = 1;
    for (size_t i = 1; i < length; ++i) {
        if (line[i] == '\t') {
            entry->name = line + i + 1;
            entry->nameLength = length - i - 1;
            return 1;
        }
        if (line[i] != ',') continue;
        // An empty fact (",," or a leading ',') is skipped, and unknown fact letters are ignored.
        if (i > fact) {
            const char* rest = line + fact + 1;
            const size_t restLength = i - fact - 1;
            switch (line[fact]) {
            case '/':
                entry->directory = true;
                break;
            case 'r':
                entry->file = true;
                break;
            case 's':
                entry->size = Decimal<uint64_t>(rest, restLength);
                break;
            case 'm':
                entry->time = Decimal<uint32_t>(rest, restLength);
                break;
            default:
                break;
            }
        }
        fact = i + 1;
    }
    return 0;
}

// Unix layout: a state machine that acts at the first blank after each field, `field` being where
// that field began. States 1 to 4 take permissions, link count, owner and group; 5 repeats until a
// month name, 6 is the day, 7 the time or year, and 8 means the name was found.
int ParseUnix(ListEntry* entry, const char* line, size_t length, const ListClock& clock) {
    // Only '-' and 'd' give a type; links, devices, pipes and sockets are neither file nor
    // directory.
    entry->directory = line[0] == 'd';
    entry->file = line[0] == '-';
    int state = 1;
    uint64_t size = 0;
    uint32_t month = 0, day = 0;
    size_t field = 0;
    for (size_t i = 1; i < length && state != 8; ++i) {
        if (line[i] != ' ' || line[i - 1] == ' ') continue;
        const char* text = line + field;
        const size_t fieldLength = i - field;
        switch (state) {
        case 1:
            state = 2;
            break;
        case 2:
            // A six-letter field starting with 'f' in the link column jumps to state 4, so the
            // next field becomes the size candidate.
            state = fieldLength == 6 && text[0] == 'f' ? 4 : 3;
            break; // NetPresenz: no owner
        case 3:
            state = 4;
            break;
        case 4:
            // The group is read as a size on trial: in listings without a group column this field
            // is the size, and state 5 overwrites it otherwise.
            size = Decimal<uint64_t>(text, fieldLength);
            state = 5;
            break;
        case 5:
            // Each field before the month overwrites the size, so for "owner group 512 Jan" the
            // group gives a meaningless number and then 512 replaces it.
            if (const int m = MonthFromName(text, fieldLength)) {
                month = static_cast<uint32_t>(m);
                state = 6;
            } else {
                size = Decimal<uint64_t>(text, fieldLength); // the group was a number: this is the size
            }
            break;
        case 6:
            day = Decimal<uint32_t>(text, fieldLength);
            state = 7;
            break;
        case 7: {
            uint32_t date = 0;
            // A colon as second or third byte marks "9:05" or "14:05" and the year is guessed; a
            // field of four or more bytes is the year; anything shorter rejects the line.
            if ((fieldLength == 4 && text[1] == ':') || (fieldLength == 5 && text[2] == ':')) {
                // colon is 1 for "9:05" and 2 for "14:05"; the two bytes after it are the minutes.
                const size_t colon = fieldLength - 3;
                const bool valid = GuessYearTime(month, day, clock, &date);
                SetTime(entry, valid, date, Decimal<uint32_t>(text, colon),
                        Decimal<uint32_t>(text + colon + 1, 2));
            } else if (fieldLength >= 4) {
                const bool valid = DateToTime(Decimal<uint32_t>(text, fieldLength), month, day, &date);
                SetTime(entry, valid, date, 0, 0);
            } else {
                return 0;
            }
            // The name begins one byte after the blank ending the date field, so further blanks
            // stay in the name.
            entry->name = line + i + 1;
            entry->nameLength = length - i - 1;
            state = 8;
            break;
        }
        }
        field = Skip(line, length, i + 1, ' ');
    }
    // A line that ends before a name (no blank after the date field) is rejected.
    if (state != 8) return 0;
    entry->size = size;
    if (line[0] == 'l') {
        for (size_t k = 0; k + 3 < entry->nameLength; ++k) {
            if (memcmp(entry->name + k, " -> ", 4) == 0) {
                entry->nameLength = k;
                break;
            }
        }
    }
    // NetWare puts three more blanks before the name.
    if ((line[1] == ' ' || line[1] == '[') && entry->nameLength >= 4 && memcmp(entry->name, "   ", 3) == 0) {
        entry->name += 3;
        entry->nameLength -= 3;
    }
    return 1;
}

// VMS layout: the name runs to the ';', "NAME.DIR" is a directory shown as "NAME", the version and
// size fields are skipped, and "DD-MON-YYYY HH:MM" is read; the size stays 0. "A.DIR;1  1/3
// 05-JUL-2021 14:07:33" gives directory "A" at 2021-07-05 14:07.
int ParseVms(ListEntry* entry, const char* line, size_t length) {
    const size_t semicolon = Find(line, length, 0, ';');
    entry->name = line;
    entry->nameLength = semicolon;
    if (semicolon > 4 && memcmp(line + semicolon - 4, ".DIR", 4) == 0) {
        entry->directory = true;
        entry->nameLength -= 4;
    } else {
        entry->file = true;
    }
    size_t i = semicolon;
    while (i < length && line[i] != ' ')
        ++i;
    i = Skip(line, length, i, ' ');
    while (i < length && line[i] != ' ')
        ++i;
    i = Skip(line, length, i, ' ');
    if (i >= length) return 0;

    size_t end = Find(line, length, i, '-');
    if (end >= length) return 0;
    const uint32_t day = Decimal<uint32_t>(line + i, end - i);
    i = Skip(line, length, end, '-');
    end = Find(line, length, i, '-');
    if (end >= length) return 0;
    const int month = MonthFromName(line + i, end - i);
    if (month == 0) return 0;
    i = Skip(line, length, end, '-');
    end = Find(line, length, i, ' ');
    if (end >= length) return 0;
    const uint32_t year = Decimal<uint32_t>(line + i, end - i);
    i = Skip(line, length, end, ' ');
    end = Find(line, length, i, ':');
    if (end >= length) return 0;
    const uint32_t hours = Decimal<uint32_t>(line + i, end - i);
    i = Skip(line, length, end, ':');
    end = i;
    // The minutes end at ':' or ' ', and something must follow them: a line ending right after the
    // minutes is rejected.
    while (end < length && line[end] != ':' && line[end] != ' ')
        ++end;
    if (end >= length) return 0;
    const uint32_t minutes = Decimal<uint32_t>(line + i, end - i);

    uint32_t date = 0;
    const bool valid = DateToTime(year, static_cast<uint32_t>(month), day, &date);
    SetTime(entry, valid, date, hours, minutes);
    return 1;
}

// MS-DOS layout: "MM-DD-YY  HH:MMAM  <DIR> or size  name". Two-digit years pivot at 50: 21 becomes
// 2021 and 99 becomes 1999; four-digit years stay as written.
int ParseMsDos(ListEntry* entry, const char* line, size_t length) {
    size_t end = Find(line, length, 0, '-');
    if (end >= length) return 0;
    const uint32_t month = Decimal<uint32_t>(line, end);
    size_t i = Skip(line, length, end, '-');
    end = Find(line, length, i, '-');
    if (end >= length) return 0;
    const uint32_t day = Decimal<uint32_t>(line + i, end - i);
    i = Skip(line, length, end, '-');
    end = Find(line, length, i, ' ');
    if (end >= length) return 0;
    uint32_t year = Decimal<uint32_t>(line + i, end - i);
    if (year < 50) year += 2000;
    if (year < 1000) year += 1900;

    i = Skip(line, length, end, ' ');
    end = Find(line, length, i, ':');
    if (end >= length) return 0;
    uint32_t hours = Decimal<uint32_t>(line + i, end - i);
    i = Skip(line, length, end, ':');
    // The minutes are digits followed by AM or PM. A 24-hour time has no A or P there, and looking
    // for one further on would read the size and the name as minutes.
    end = i;
    while (end < length && line[end] >= '0' && line[end] <= '9')
        ++end;
    if (end == i) return 0;
    const uint32_t minutes = Decimal<uint32_t>(line + i, end - i);
    i = Skip(line, length, end, ' ');
    if (i >= length || (line[i] != 'A' && line[i] != 'P' && line[i] != 'a' && line[i] != 'p')) return 0;
    // 12 AM maps to 0 and 12 PM to 12; 1 PM becomes 13. An hour above 12 with PM passes 23 and
    // leaves the time at 0.
    if (hours == 12) hours = 0;
    if (line[i] == 'P' || line[i] == 'p') hours += 12;
    ++i;
    if (i < length && (line[i] == 'M' || line[i] == 'm')) ++i;
    i = Skip(line, length, i, ' ');
    if (i >= length) return 0;

    // One blank separates the size from the name: sizes are right-aligned against the names' column,
    // and the "<DIR>" marker is left-aligned, padded with blanks up to that column. Blanks beyond the
    // column begin the name.
    end = Find(line, length, i, ' ');
    if (end >= length) return 0;
    size_t separator = 1;
    if (line[i] == '<') {
        entry->directory = true;
        // For "<DIR>" (5 bytes) up to 10 blanks after it are padding; with 12 blanks the name
        // keeps the last 2 as its own leading blanks.
        if (end - i < kMarkerToName) separator = kMarkerToName - (end - i);
    } else {
        entry->size = Decimal<uint64_t>(line + i, end - i);
        entry->file = true;
    }
    const size_t blanks = Skip(line, length, end, ' ') - end;
    // With fewer blanks than the separator the name starts at the first non-blank; if nothing
    // follows, the line is rejected.
    i = end + (blanks < separator ? blanks : separator);
    if (i >= length) return 0;
    entry->name = line + i;
    entry->nameLength = length - i;

    uint32_t date = 0;
    const bool valid = DateToTime(year, month, day, &date);
    SetTime(entry, valid, date, hours, minutes);
    return 1;
}

} // namespace

ListClock ListClock::At(uint32_t now) {
    // Days to a civil date (the inverse of the count in DateToTime), for the year alone.
    uint32_t days = now / kDay;
    uint32_t year = 1970;
    for (;;) {
        const uint32_t inYear = IsLeap(year) ? 366 : 365;
        if (days < inYear) break;
        days -= inYear;
        ++year;
    }
    ListClock clock;
    clock.now = now;
    clock.year = static_cast<int>(year);
    return clock;
}

ListClock ListClock::Current() {
    FILETIME file;
    GetSystemTimeAsFileTime(&file);
    const uint64_t ticks = (uint64_t(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    // FILETIME counts 100-nanosecond ticks since 1601, and 11644473600 is the seconds from 1601 to
    // 1970; a time past the 32-bit range is clamped to its last second.
    const uint64_t seconds = ticks / 10000000 - 11644473600ull;
    return At(seconds > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(seconds));
}

int MonthFromName(const char* text, size_t length) {
    static const char names[] = "janfebmaraprmayjunjulaugsepoctnovdec";
    if (length != 3) return 0;
    char lower[3];
    for (int i = 0; i < 3; ++i) {
        const char c = text[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (int month = 0; month < 12; ++month)
        if (memcmp(names + month * 3, lower, 3) == 0) return month + 1;
    return 0;
}

bool DateToTime(uint32_t year, uint32_t month, uint32_t day, uint32_t* time) {
    if (year < 1970 || year > 2106 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    // Days from 1970-01-01, counting years from March so that the leap day ends a year.
    const uint32_t y = month <= 2 ? year - 1 : year;
    const uint32_t era = y / 400;
    const uint32_t yearOfEra = y - era * 400;
    // (153*m+2)/5 gives the days before month m of a year starting in March, m being 0 for March
    // and 11 for February.
    const uint32_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const uint32_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Worked: 1970-01-01 gives y 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080;
    // 4*146097+135080 is 719468, so days is 0.
    const uint64_t days = uint64_t(era) * 146097 + dayOfEra - 719468;
    const uint64_t seconds = days * kDay;
    if (seconds > UINT32_MAX) return false;
    *time = static_cast<uint32_t>(seconds);
    return true;
}

// With now on 2024-03-01: "Dec 25" gives 2023-12-25, 67 days back; "Mar 10" of 2023 lies 357 days
// back, so 2024-03-10 is used; "Feb 29" fails in 2023 and is tried in 2024.
bool GuessYearTime(uint32_t month, uint32_t day, const ListClock& clock, uint32_t* time) {
    uint32_t previous = 0;
    if (clock.year > 1970 && DateToTime(static_cast<uint32_t>(clock.year - 1), month, day, &previous) &&
        static_cast<uint32_t>(clock.now - previous) < kGuessWindow) {
        *time = previous;
        return true;
    }
    return DateToTime(static_cast<uint32_t>(clock.year), month, day, time);
}

int ParseListLine(ListEntry* entry, const char* line, size_t length, const ListClock& clock) {
    *entry = ListEntry{};
    if (line == nullptr || length < 2) return 0;
    int read = 0;
    switch (line[0]) {
    case '+':
        read = ParseEplf(entry, line, length);
        break;
    case '-':
    case 'b':
    case 'c':
    case 'd':
    case 'l':
    case 'p':
    case 's':
        read = ParseUnix(entry, line, length, clock);
        break;
    default:
        // A ';' anywhere is taken as VMS, tested before the leading digit of MS-DOS; totals,
        // banners and other lines return 0.
        if (memchr(line, ';', length) != nullptr)
            read = ParseVms(entry, line, length);
        else if (line[0] >= '0' && line[0] <= '9')
            read = ParseMsDos(entry, line, length);
        break;
    }
    if (!read) *entry = ListEntry{};
    return read;
}

} // namespace ftp
