// The texts of the date strip: the labels of its two ends and the bubble's label for a bucket, in
// the user's locale.
#pragma once

#include "DateBuckets.h"

#include <string>
#include <utility>

namespace shell {

// The ends: both years when they differ; in one month the hours and minutes when the days are equal
// too, else month and day; in different months of a year the months.
std::pair<std::wstring, std::wstring> DateEndLabels(const DateScale& scale);

// The bubble for bucket `index`: minutes and hours as "hh:mm" (after month and day on a line of
// their own when the strip spans more than a day); days as the weekday within six days of `today`,
// else month and day; months as the month, or the year when the strip's ends are not both in
// `today`'s year; years as the year.
std::wstring DateBucketLabel(const DateScale& scale, int index, const SYSTEMTIME& today);

} // namespace shell
