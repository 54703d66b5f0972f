// The size strip's scale and labels.
#include "SizeScale.h"

#include "Language.h"
#include "ShellResources.h"

#include <algorithm>
#include <stdio.h>

namespace shell {

namespace {

// Binary units: 1024, 1024² and 1024³ bytes.
constexpr uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;

std::wstring Whole(UINT formatId, uint64_t value) {
    wchar_t format[32], text[64];
    common::LoadStr(formatId, format, 32);
    // The value is cast to int to match the format's `%d`.
    _snwprintf(text, 64, format, static_cast<int>(value));
    text[63] = 0;
    return text;
}

std::wstring Fraction(UINT formatId, double value) {
    wchar_t format[32], text[64];
    common::LoadStr(formatId, format, 32);
    _snwprintf(text, 64, format, value);
    text[63] = 0;
    return text;
}

} // namespace

// With a largest size of 3000 the unit is 1 KiB and the top is 1024 × (2 + 1) = 3072, always a
// whole unit above the largest.
SizeScale ComputeSizeScale(uint32_t firstSize, uint32_t lastSize) {
    // The floor of 1024 keeps tiny sizes on a KiB scale.
    const uint64_t largest = std::max<uint64_t>(std::max(firstSize, lastSize), kKiB);
    SizeScale scale;
    scale.unit = largest > 0x3FFFFFFF ? kGiB : largest > 0xFFFFF ? kMiB : kKiB;
    scale.top = scale.unit * (largest / scale.unit + 1);
    return scale;
}

std::wstring SizeLabel(uint64_t size) {
    // The thresholds are strict: exactly 1 GiB falls to the megabyte cases.
    if (size > kGiB) return Whole(IDS_TOUCHLIST_SIZE_GB, size / kGiB);
    if (size > 10 * kMiB) return Whole(IDS_TOUCHLIST_SIZE_MB, size / kMiB);
    if (size > kMiB) return Fraction(IDS_TOUCHLIST_SIZE_MB_FRACTION, static_cast<double>(size) / kMiB);
    if (size > 10 * kKiB) return Whole(IDS_TOUCHLIST_SIZE_KB, size / kKiB);
    // Sizes from 1025 up to 10 KiB fall through to the fractional kilobyte label.
    if (size < 1025) return Whole(IDS_TOUCHLIST_SIZE_BYTES, size);
    return Fraction(IDS_TOUCHLIST_SIZE_KB_FRACTION, static_cast<double>(size) / kKiB);
}

} // namespace shell
