// The size of the letters strip's font: as large as 14B, as small as 7B (but never below 9 pixels),
// shrunk until the slots fit
// the strip. Pure arithmetic over a measuring function.
#pragma once

#include <functional>

namespace shell {

struct LetterFontFit {
    int fontHeight = 0; // character height in pixels
    int slotHeight = 1; // the height of "Q" in that font less 2B
};

// slots = max(groups, 14); the start height is 14B when the pitch (height / slots) is larger, else
// the pitch, but 10B when the pitch is 7B or less; while the slots do not fit and the font is larger
// than 7B it shrinks by a pixel. `measureQ` answers the height of "Q" for a character height.
LetterFontFit FitLetterFont(int stripHeight, int groups, int border, const std::function<int(int fontHeight)>& measureQ);

} // namespace shell
