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
    while (fit.slotHeight * slots > stripHeight && fit.fontHeight > 7 * b) {
        --fit.fontHeight;
        fit.slotHeight = std::max(measureQ(fit.fontHeight) - 2 * b, 1);
    }
    return fit;
}

} // namespace shell
