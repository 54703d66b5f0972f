// The date strip's buckets: the unit (minute, hour, day, month or year) that covers the range of a
// list sorted by date in at most 96 buckets, and which items fall into each. Pure arithmetic over
// local FILETIMEs.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <stdint.h>
#include <vector>

namespace shell {

enum class DateUnit { Minute, Hour, Day, Month, Year };

constexpr int kMaxDateBuckets = 96;

struct DateBucket {
    int first = -1; // the first item in it, -1 when empty
    int count = 0;
};

struct DateScale {
    DateUnit unit = DateUnit::Day;
    bool ascending = true;
    int64_t firstUnit = 0; // the unit number of bucket 0 (the first item's)
    std::vector<DateBucket> buckets;
    int largest = 0; // the most items in one bucket

    int Count() const { return static_cast<int>(buckets.size()); }
    // The local time at which bucket `index` begins.
    SYSTEMTIME BucketStart(int index) const;
};

// The number of `unit`s from 1601 to a local time given in 100-ns ticks.
int64_t UnitNumber(int64_t localTicks, DateUnit unit);

// Builds the buckets for items first..last; `timeOf` answers an item's last-write time (UTC, may be
// null: the item counts as the first item's time). `localBias` is added to every UTC time to make it
// local (the bias of the time zone, as FileTimeToLocalFileTime applies it). Nothing when the range
// needs more than 96 years' buckets or first > last.
std::optional<DateScale> BuildDateScale(int first, int last, const std::function<const FILETIME*(int)>& timeOf,
                                        int64_t localBias);

// The bias FileTimeToLocalFileTime applies now, in 100-ns ticks.
int64_t CurrentLocalBias();

} // namespace shell
