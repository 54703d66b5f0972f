// File date and time texts.
#include "DateTime.h"

#include <stdio.h>

namespace common {
namespace {

// If the local conversion fails, the UTC time is used unchanged; only the conversion to calendar
// fields decides the result.
bool ToSystemTime(const FILETIME& time, bool toLocal, SYSTEMTIME* out) {
    FILETIME local = time;
    if (toLocal && !FileTimeToLocalFileTime(&time, &local)) local = time;
    return FileTimeToSystemTime(&local, out) != FALSE;
}

void DatePart(const SYSTEMTIME& st, wchar_t* buffer, int size) {
    // When the locale call writes nothing, for example into a buffer too small for its form, the
    // fixed fallback form is written instead.
    if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, size) > 0) return;
    FallbackDate(st, buffer, size);
}

void TimePart(const SYSTEMTIME& st, wchar_t* buffer, int size) {
    if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, buffer, size) > 0) return;
    FallbackTime(st, buffer, size);
}

} // namespace

// Two-digit years are the year within its century (2009 gives 09), never year - 1900.
void FallbackDate(const SYSTEMTIME& st, wchar_t* buffer, int size) {
    swprintf(buffer, size, L"%02d/%02d/%02d", st.wDay, st.wMonth, st.wYear % 100);
}

void FallbackTime(const SYSTEMTIME& st, wchar_t* buffer, int size) {
    swprintf(buffer, size, L"%02d:%02d", st.wHour, st.wMinute);
}

wchar_t* FormatFileDate(const FILETIME& time, wchar_t* buffer, int size, bool toLocal) {
    if (!buffer || size <= 0) return buffer;
    buffer[0] = 0;
    SYSTEMTIME st;
    // A time that cannot be converted leaves the buffer empty.
    if (ToSystemTime(time, toLocal, &st)) DatePart(st, buffer, size);
    return buffer;
}

wchar_t* FormatFileTime(const FILETIME& time, wchar_t* buffer, int size, bool toLocal) {
    if (!buffer || size <= 0) return buffer;
    buffer[0] = 0;
    // Unlike FormatFileDate, an all-zero time gives an empty text here.
    if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0) return buffer;
    SYSTEMTIME st;
    if (!ToSystemTime(time, toLocal, &st)) return buffer;
    // Each part gets 64 characters; swprintf cuts the joined "date time" text to `size`.
    wchar_t date[64], clock[64];
    DatePart(st, date, 64);
    TimePart(st, clock, 64);
    swprintf(buffer, size, L"%ls %ls", date, clock);
    return buffer;
}

} // namespace common
