// Texts of the progress window.
#include "ProgressTexts.h"

#include <stdio.h>

#include <algorithm>
#include <limits>

namespace shell {

std::wstring LabelPrefix(const wchar_t* text) {
    if (!text) return {};
    // Reads at most kProgressLabelChars characters; ": " is added only to a shorter label, so a
    // label cut at the limit gets no separator.
    std::wstring label(text, wcsnlen(text, kProgressLabelChars));
    if (!label.empty() && label.size() < kProgressLabelChars) label += L": ";
    return label;
}

std::wstring CompactPath(const std::wstring& path, int maxChars) {
    // At least 3 characters, so that "..." fits.
    const size_t room = static_cast<size_t>(std::max(maxChars, 3));
    if (path.size() <= room) return path;
    // Keeps the end of the path: "C:\data\file.txt" with 10 characters keeps "a\file.txt", which
    // becomes "...ile.txt".
    std::wstring tail = path.substr(path.size() - room);
    tail.replace(0, 3, L"...");
    return tail;
}

// A screen 240 wide gives 35 characters, and 480 gives 70.
int EstimatedPathChars(int screenWidth) { return std::max(kMinPathChars, screenWidth * 35 / 240); }

int PathCharsFor(int screenWidth, int xWidth) {
    if (xWidth <= 0) return EstimatedPathChars(screenWidth);
    // For example, a screen 480 wide with an x 8 pixels wide gives 480 / 8 - 5 = 55.
    return std::max(kMinPathChars, screenWidth / xWidth - 5);
}

std::wstring FormatSpeed(uint64_t bytes, uint64_t milliseconds) {
    // Bytes per millisecond times 1000/1024 is kB per second.
    const double speed =
        milliseconds ? static_cast<double>(bytes) * 0.9765625 / static_cast<double>(milliseconds) : 0;
    wchar_t text[64];
    swprintf(text, 64, L"%.1f kB/s", speed);
    return text;
}

std::optional<uint64_t> RemainingMilliseconds(uint64_t upper, uint64_t position, uint64_t elapsedMs) {
    if (position == 0) return std::nullopt;
    // Totals of several gigabytes times hours of milliseconds overflow 64 bits.
    const unsigned __int128 estimate = static_cast<unsigned __int128>(upper) * elapsedMs / position;
    // At or past the end there is no time left to show.
    if (estimate <= elapsedMs) return std::nullopt;
    const unsigned __int128 remaining = estimate - elapsedMs;
    constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
    return remaining > kMost ? kMost : static_cast<uint64_t>(remaining);
}

std::wstring FormatRemaining(uint64_t remainingMs) {
    const uint64_t seconds = remainingMs / 1000;
    if (seconds < 60) return std::to_wstring(seconds) + L"s";
    // Sixty minutes or more are shown in rounded hours (5400 s gives 2h); under an hour, in
    // rounded minutes (90 s gives 2m).
    if (remainingMs / 60000 > 59) return std::to_wstring((seconds + 1800) / 3600) + L"h";
    return std::to_wstring((seconds + 30) / 60) + L"m";
}

std::wstring FillPlaceholder(const std::wstring& format, const std::wstring& value) {
    std::wstring text = format;
    // Only the first "%s" is replaced; a format without one comes back unchanged.
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, value);
    return text;
}

} // namespace shell
