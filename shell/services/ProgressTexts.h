// The texts of the progress window, computed without a window: label prefixes, path lines that fit
// a line, the transfer speed and the remaining time.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>

namespace shell {

constexpr size_t kProgressLabelChars = 30;
// Fewest path characters a line shows: a large font on a narrow screen must still leave a readable
// tail, not nothing.
constexpr int kMinPathChars = 10;

// A label prefix: cut to 30 characters, with ": " after a shorter label that is not empty. A null
// label is empty.
std::wstring LabelPrefix(const wchar_t* text);

// The path as a line shows it: whole when it has at most `maxChars` characters, else its last
// `maxChars` characters with the first three of them replaced by "...".
std::wstring CompactPath(const std::wstring& path, int maxChars);

// Path characters per line before the dialog exists, from the screen width alone.
int EstimatedPathChars(int screenWidth);
// Path characters per line from the width of "x" in the dialog's font; the estimate when that
// width is unknown. Never below kMinPathChars.
int PathCharsFor(int screenWidth, int xWidth);

// "%.1f kB/s" for `bytes` moved in `milliseconds` (more than 0).
std::wstring FormatSpeed(uint64_t bytes, uint64_t milliseconds);

// The time still needed when `position` of `upper` took `elapsedMs`, from the estimated total
// upper × elapsed / position; none when nothing has moved yet or the estimate is already past.
std::optional<uint64_t> RemainingMilliseconds(uint64_t upper, uint64_t position, uint64_t elapsedMs);
// A remaining time as the speed line shows it: seconds below a minute ("59s"), hours once it is
// more than 59 whole minutes ("2h"), minutes between ("2m"), each rounded to the nearest unit.
std::wstring FormatRemaining(uint64_t remainingMs);

// `format` with its first "%s" replaced by `value`. Translated formats come from language modules,
// so they are never handed to printf.
std::wstring FillPlaceholder(const std::wstring& format, const std::wstring& value);

} // namespace shell
