// Dates and times of files as the user's locale writes them.
#pragma once

#include <windows.h>

namespace common {

// "date time" (the time without seconds) in the user's short forms; empty for an all-zero time.
// With toLocal the UTC time is converted to local time first. Returns the buffer.
wchar_t* FormatFileTime(const FILETIME& time, wchar_t* buffer, int size, bool toLocal);
// The date part alone (a zero time is formatted like any other).
wchar_t* FormatFileDate(const FILETIME& time, wchar_t* buffer, int size, bool toLocal);

// The forms used when the locale gives none: "dd/mm/yy" and "hh:mm".
void FallbackDate(const SYSTEMTIME& time, wchar_t* buffer, int size);
void FallbackTime(const SYSTEMTIME& time, wchar_t* buffer, int size);

} // namespace common
