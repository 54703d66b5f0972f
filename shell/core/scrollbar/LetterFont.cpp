// Fitting the letters strip's font.
#include "LetterFont.h"

#include <algorithm>

namespace shell {

LetterFontFit FitLetterFont(int stripHeight, int groups, int b, const std::function<int(int)>& measureQ) {
    const int slots = std::max(groups, 14);
    const int pitch = std::max(stripHeight, 0) / slots;
    LetterFontFit fit;
    fit.fontHeight = pitch > 14 * b ? 14 * b : pitch;
    if (pitch <= 7 * b) fit.fontHeight = 10 * b;
    fit.slotHeight = std::max(measureQ(fit.fontHeight) - 2 * b, 1);
    // Never below 9 pixels: a 7-pixel letter on a standard screen cannot be read, and groups that
    // do not fit are left out by the distribution instead.
    const int smallest = std::max(7 * b, 9);
    fit.fontHeight = std::max(fit.fontHeight, smallest);
    fit.slotHeight = std::max(measureQ(fit.fontHeight) - 2 * b, 1);
    while (fit.slotHeight * slots > stripHeight && fit.fontHeight > smallest) {
        --fit.fontHeight;
        fit.slotHeight = std::max(measureQ(fit.fontHeight) - 2 * b, 1);
    }
    return fit;
}

} // namespace shell
