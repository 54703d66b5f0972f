// The texts of the confirmation dialogs, worked out without windows: shortened paths and the size and
// date line of a file.
#pragma once

#include "vshell/Types.h"

#include <string>

namespace shell {

// The overwrite dialog's form: the last 50 characters; when those are more than 25, "..." and the
// tail that starts at the leftmost "\" or "/" among the last 25 (the last 25 characters when none
// of them is a separator). Never longer than 28 characters once shortened.
std::wstring ShortenForOverwrite(const wchar_t* path);

// The delete question's form: a path of more than 45 characters loses leading components at
// backslashes until at most 45 remain, and "..." goes in front (the kept part starts with the
// backslash); a last component longer than that is cut to its last 45 characters.
std::wstring ShortenForDelete(const wchar_t* path);

// Kilobytes with two decimals ("1.50"), for any size up to 64 bits.
std::wstring KilobytesText(uint64_t bytes);

// Replaces the first "%s" of a message format with `text` and "%%" with "%"; nothing else of the
// format is interpreted, so a translated text cannot make the formatting read arguments it lacks.
std::wstring FormatWithText(const wchar_t* format, const wchar_t* text);

} // namespace shell
