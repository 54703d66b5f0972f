// Texts of the date strip.
#include "DateLabels.h"

#include "Language.h"
#include "ShellResources.h"

#include <stdio.h>
#include <stdlib.h>

namespace shell {

namespace {

// Loads the format from the string table into a 32-character buffer and prints `a` and `b` into at
// most 64 characters; `b` defaults to 0 for formats that take one value.
std::wstring Format(UINT formatId, int a, int b = 0) {
    wchar_t format[32];
    common::LoadStr(formatId, format, 32);
    wchar_t text[64];
    _snwprintf(text, 64, format, a, b);
    // `_snwprintf` leaves the buffer unterminated when the text fills all 64 characters, so the
    // last one is forced to zero.
    text[63] = 0;
    return text;
}

std::wstring LocalDate(const SYSTEMTIME& time, UINT pictureId) {
    wchar_t picture[32];
    common::LoadStr(pictureId, picture, 32);
    // Starting empty means a failed `GetDateFormatW` yields an empty label rather than garbage.
    wchar_t text[64] = L"";
    GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, picture, text, 64);
    return text;
}

std::wstring Year(const SYSTEMTIME& time) { return Format(IDS_TOUCHLIST_YEAR, time.wYear); }
std::wstring Time(const SYSTEMTIME& time) { return Format(IDS_TOUCHLIST_TIME, time.wHour, time.wMinute); }

// Turns the calendar time into 100-nanosecond FILETIME ticks and hands them to `UnitNumber` for a
// day count, so two dates can be compared by their distance in days; if the conversion fails the
// ticks stay zero.
int64_t DayNumber(const SYSTEMTIME& time) {
    FILETIME file{};
    SystemTimeToFileTime(&time, &file);
    const int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
    return UnitNumber(ticks, DateUnit::Day);
}

// Compares only the calendar fields, so two times on one day match whatever their hours.
bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

} // namespace

// Chooses the coarsest field in which the first and last bucket starts differ: buckets starting on
// days 5 and 9 of one month share year and month, so both ends get month-and-day labels.
std::pair<std::wstring, std::wstring> DateEndLabels(const DateScale& scale) {
    // `Count() - 1` needs at least one bucket; `DateStrip::Build` refuses an empty scale.
    const SYSTEMTIME first = scale.BucketStart(0), last = scale.BucketStart(scale.Count() - 1);
    if (first.wYear != last.wYear) return {Year(first), Year(last)};
    if (first.wMonth != last.wMonth) return {LocalDate(first, IDS_TOUCHLIST_MONTH), LocalDate(last, IDS_TOUCHLIST_MONTH)};
    if (first.wDay == last.wDay) return {Time(first), Time(last)};
    return {LocalDate(first, IDS_TOUCHLIST_MONTH_DAY), LocalDate(last, IDS_TOUCHLIST_MONTH_DAY)};
}

std::wstring DateBucketLabel(const DateScale& scale, int index, const SYSTEMTIME& today) {
    const SYSTEMTIME start = scale.BucketStart(index);
    switch (scale.unit) {
    case DateUnit::Minute:
    case DateUnit::Hour: {
        // A strip within one day shows only the time; otherwise the month and day go on a first
        // line, joined by "\n", which the bubble splits into two lines.
        if (SameDay(scale.BucketStart(0), scale.BucketStart(scale.Count() - 1))) return Time(start);
        return LocalDate(start, IDS_TOUCHLIST_MONTH_DAY) + L"\n" + Time(start);
    }
    case DateUnit::Day:
        // Distances of up to six days on either side of today give the weekday name; at seven days
        // the month and day are shown instead.
        if (llabs(DayNumber(today) - DayNumber(start)) <= 6) return LocalDate(start, IDS_TOUCHLIST_WEEKDAY);
        return LocalDate(start, IDS_TOUCHLIST_MONTH_DAY);
    case DateUnit::Month: {
        const SYSTEMTIME first = scale.BucketStart(0), last = scale.BucketStart(scale.Count() - 1);
        // Checks both ends, so a strip that starts or ends outside today's year labels every month
        // bucket with its year.
        if (first.wYear != today.wYear || last.wYear != today.wYear) return Year(start);
        return LocalDate(start, IDS_TOUCHLIST_MONTH);
    }
    case DateUnit::Year:
        return Year(start);
    }
    // An empty text hides the bubble.
    return {};
}

} // namespace shell
