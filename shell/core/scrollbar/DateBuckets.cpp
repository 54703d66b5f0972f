// Date buckets of the date strip. Times are compared as unit numbers: whole minutes, hours and days
// since 1601 directly from the ticks, months and years through the civil calendar, so that 100,000
// items cost one division each and no calendar call.
#include "DateBuckets.h"

#include <algorithm>
#include <stdlib.h>

namespace shell {

namespace {

constexpr int64_t kMinute = 600000000LL;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t kDaysFrom1601To1970 = 134774;

struct Civil {
    int64_t year;
    int month; // 1..12
};

// Days since 1970-01-01 to the proleptic Gregorian date (the algorithm of Howard Hinnant's
// "chrono-compatible low-level date algorithms").
Civil CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2), month};
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t Ticks(const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

SYSTEMTIME FromTicks(int64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    SYSTEMTIME system{};
    FileTimeToSystemTime(&time, &system);
    return system;
}

} // namespace

int64_t UnitNumber(int64_t ticks, DateUnit unit) {
    switch (unit) {
    case DateUnit::Minute:
        return FloorDiv(ticks, kMinute);
    case DateUnit::Hour:
        return FloorDiv(ticks, kHour);
    case DateUnit::Day:
        return FloorDiv(ticks, kDay);
    case DateUnit::Month: {
        const Civil civil = CivilFromDays(FloorDiv(ticks, kDay) - kDaysFrom1601To1970);
        return civil.year * 12 + civil.month - 1;
    }
    case DateUnit::Year:
        return CivilFromDays(FloorDiv(ticks, kDay) - kDaysFrom1601To1970).year;
    }
    return 0;
}

SYSTEMTIME DateScale::BucketStart(int index) const {
    const int64_t number = firstUnit + (ascending ? index : -index);
    switch (unit) {
    case DateUnit::Minute:
        return FromTicks(number * kMinute);
    case DateUnit::Hour:
        return FromTicks(number * kHour);
    case DateUnit::Day:
        return FromTicks(number * kDay);
    default: {
        SYSTEMTIME start{};
        start.wYear = static_cast<WORD>(unit == DateUnit::Month ? FloorDiv(number, 12) : number);
        start.wMonth = static_cast<WORD>(unit == DateUnit::Month ? number - FloorDiv(number, 12) * 12 + 1 : 1);
        start.wDay = 1;
        // Through the file time and back, so that the day of the week is right too.
        FILETIME time;
        if (SystemTimeToFileTime(&start, &time)) FileTimeToSystemTime(&time, &start);
        return start;
    }
    }
}

std::optional<DateScale> BuildDateScale(int first, int last, const std::function<const FILETIME*(int)>& timeOf,
                                        int64_t localBias) {
    if (first > last) return std::nullopt;
    const FILETIME* firstTime = timeOf(first);
    const FILETIME* lastTime = timeOf(last);
    if (!firstTime || !lastTime) return std::nullopt;
    const int64_t start = Ticks(*firstTime) + localBias, end = Ticks(*lastTime) + localBias;

    DateScale scale;
    scale.ascending = end >= start;
    bool fits = false;
    for (DateUnit unit : {DateUnit::Minute, DateUnit::Hour, DateUnit::Day, DateUnit::Month, DateUnit::Year}) {
        const int64_t span = llabs(UnitNumber(end, unit) - UnitNumber(start, unit)) + 1;
        if (span <= kMaxDateBuckets) {
            scale.unit = unit;
            scale.firstUnit = UnitNumber(start, unit);
            scale.buckets.resize(static_cast<size_t>(span));
            fits = true;
            break;
        }
    }
    if (!fits) return std::nullopt;

    const int64_t lastBucket = scale.Count() - 1;
    for (int index = first; index <= last; ++index) {
        const FILETIME* time = timeOf(index);
        const int64_t number = time ? UnitNumber(Ticks(*time) + localBias, scale.unit) : scale.firstUnit;
        // Items out of order (a list sorted by something else) land in the nearer end bucket.
        const int64_t offset = scale.ascending ? number - scale.firstUnit : scale.firstUnit - number;
        DateBucket& bucket = scale.buckets[static_cast<size_t>(std::clamp<int64_t>(offset, 0, lastBucket))];
        if (bucket.first < 0) bucket.first = index;
        ++bucket.count;
    }
    for (const DateBucket& bucket : scale.buckets) scale.largest = std::max(scale.largest, bucket.count);
    return scale;
}

int64_t CurrentLocalBias() {
    // A day into 1601 keeps the local time positive whatever the zone.
    const FILETIME utc{static_cast<DWORD>(kDay), static_cast<DWORD>(static_cast<uint64_t>(kDay) >> 32)};
    FILETIME local{};
    if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
    return Ticks(local) - Ticks(utc);
}

} // namespace shell
