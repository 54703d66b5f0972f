// The scanner moves from left to right; at each position it tries a time, a date and a zone, each
// until it is found once. Day names, "T", "Z" and "GMT" are passed over.
#include "multistatus/DavDate.h"

#include <string.h>

namespace webdav {
namespace {

bool Digits(const char* at, int count, int* value) {
    int result = 0;
    for (int i = 0; i < count; ++i) {
        if (at[i] < '0' || at[i] > '9') return false;
        result = result * 10 + (at[i] - '0');
    }
    *value = result;
    return true;
}

bool IsOneOf(char c, char a, char b) { return c == a || c == b; }

// 0 when the three letters name no month.
int MonthNumber(const char* at) {
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    for (int i = 0; i < 12; ++i)
        if (strncmp(at, kMonths + i * 3, 3) == 0) return i + 1;
    return 0;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

bool ParseDavDate(const char* text, FILETIME* utc) {
    if (!text) {
        *utc = FILETIME{};
        return false;
    }
    return ParseDavDate(std::string_view(text), utc);
}

bool ParseDavDate(std::string_view view, FILETIME* utc) {
    *utc = FILETIME{};
    const char* text = view.data();
    const size_t length = view.size();
    bool haveTime = false, haveDate = false, haveZone = false;
    int hour = 0, minute = 0, second = 0, year = 0, month = 0, day = 0;
    int zoneSign = 0, zoneHours = 0, zoneMinutes = 0;
    size_t i = 0;
    while (i < length) {
        const char* at = text + i;
        const size_t left = length - i;
        if (!haveTime && left >= 8 && Digits(at, 2, &hour) && IsOneOf(at[2], ':', '.') &&
            Digits(at + 3, 2, &minute) && IsOneOf(at[5], ':', '.') && Digits(at + 6, 2, &second)) {
            haveTime = true;
            i += 8;
            continue;
        }
        if (!haveDate && left >= 10 && Digits(at, 4, &year) && IsOneOf(at[4], '-', '/') &&
            Digits(at + 5, 2, &month) && IsOneOf(at[7], '-', '/') && Digits(at + 8, 2, &day)) {
            haveDate = true;
            i += 10;
            continue;
        }
        if (!haveDate && left >= 10 && Digits(at, 2, &day) && IsOneOf(at[2], '-', '/') &&
            Digits(at + 3, 2, &month) && IsOneOf(at[5], '-', '/') && Digits(at + 6, 4, &year)) {
            haveDate = true;
            i += 10;
            continue;
        }
        if (!haveDate && left >= 11 && Digits(at, 2, &day) && at[2] == ' ' && IsLetter(at[3]) &&
            IsLetter(at[4]) && IsLetter(at[5]) && at[6] == ' ' && Digits(at + 7, 4, &year)) {
            month = MonthNumber(at + 3);
            if (month == 0) return false; // an unknown month is an error, not January
            haveDate = true;
            i += 11;
            continue;
        }
        if (!haveZone && left >= 6 && IsOneOf(at[0], '+', '-') && Digits(at + 1, 2, &zoneHours) &&
            IsOneOf(at[3], ':', '.') && Digits(at + 4, 2, &zoneMinutes)) {
            haveZone = true;
            zoneSign = at[0] == '+' ? 1 : -1;
            i += 6;
            continue;
        }
        ++i;
    }
    // A pattern that failed half-way may have left digits in its fields.
    if (!haveDate) return false;
    if (!haveTime) hour = minute = second = 0;
    if (!haveZone) zoneHours = zoneMinutes = 0;
    SYSTEMTIME calendar{};
    calendar.wYear = static_cast<WORD>(year);
    calendar.wMonth = static_cast<WORD>(month);
    calendar.wDay = static_cast<WORD>(day);
    calendar.wHour = static_cast<WORD>(hour);
    calendar.wMinute = static_cast<WORD>(minute);
    calendar.wSecond = static_cast<WORD>(second);
    if (hour > 23 || minute > 59 || second > 60 || zoneHours > 23 || zoneMinutes > 59) return false;
    FILETIME local;
    if (!SystemTimeToFileTime(&calendar, &local)) return false;
    ULARGE_INTEGER value;
    value.LowPart = local.dwLowDateTime;
    value.HighPart = local.dwHighDateTime;
    // A zone east of UTC is ahead of it: subtract it; one west of UTC is added.
    const long long offset = (zoneHours * 60LL + zoneMinutes) * 60LL * 10000000LL;
    if (haveZone) {
        if (zoneSign > 0 && value.QuadPart < static_cast<unsigned long long>(offset)) return false;
        value.QuadPart = zoneSign > 0 ? value.QuadPart - offset : value.QuadPart + offset;
    }
    utc->dwLowDateTime = value.LowPart;
    utc->dwHighDateTime = value.HighPart;
    return true;
}

} // namespace webdav
