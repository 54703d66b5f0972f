// Field packing of DOS times and the conversions through local time.
#include "archive/DosTime.h"

namespace zip {

uint32_t PackDosTime(const SYSTEMTIME& t) {
    if (t.wYear < 1980) return (1u << 21) | (1u << 16);
    if (t.wYear > 2107) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    return (uint32_t(t.wYear - 1980) << 25) | (uint32_t(t.wMonth) << 21) | (uint32_t(t.wDay) << 16) |
           (uint32_t(t.wHour) << 11) | (uint32_t(t.wMinute) << 5) | (uint32_t(t.wSecond) / 2);
}

bool UnpackDosTime(uint32_t dosTime, SYSTEMTIME* t) {
    SYSTEMTIME out = {};
    out.wYear = static_cast<WORD>(1980 + (dosTime >> 25));
    out.wMonth = static_cast<WORD>((dosTime >> 21) & 0xF);
    out.wDay = static_cast<WORD>((dosTime >> 16) & 0x1F);
    out.wHour = static_cast<WORD>((dosTime >> 11) & 0x1F);
    out.wMinute = static_cast<WORD>((dosTime >> 5) & 0x3F);
    out.wSecond = static_cast<WORD>((dosTime & 0x1F) * 2);
    if (out.wMonth < 1 || out.wMonth > 12 || out.wDay < 1 || out.wDay > 31 || out.wHour > 23 ||
        out.wMinute > 59 || out.wSecond > 59)
        return false;
    *t = out;
    return true;
}

// Through the zone's rules for that date (daylight saving time included), as other archivers
// convert: the plain local-file-time calls would apply today's offset to every date.
uint32_t DosTimeFromFileTime(const FILETIME& utc) {
    SYSTEMTIME universal, local;
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return PackDosTime({});
    return PackDosTime(local);
}

bool FileTimeFromDosTime(uint32_t dosTime, FILETIME* utc) {
    SYSTEMTIME local, universal;
    if (!UnpackDosTime(dosTime, &local) || !TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal))
        return false;
    return SystemTimeToFileTime(&universal, utc) != FALSE;
}

uint32_t CurrentDosTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return PackDosTime(now);
}

} // namespace zip
