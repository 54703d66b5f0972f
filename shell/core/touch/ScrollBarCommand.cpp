// Scroll-bar commands. Sums are taken in 64 bits: a bar's range may span the whole int range.
#include "touch/ScrollBarCommand.h"

#include <algorithm>
#include <stdint.h>

namespace shell {

int ScrollBarTarget(UINT code, const ScrollBarState& bar) {
    int64_t target = bar.position;
    switch (code) {
    case SB_LINEUP:
        target = int64_t{bar.position} - 1;
        break;
    case SB_LINEDOWN:
        target = int64_t{bar.position} + 1;
        break;
    case SB_PAGEUP:
        target = int64_t{bar.position} - bar.page;
        break;
    case SB_PAGEDOWN:
        target = int64_t{bar.position} + bar.page;
        break;
    case SB_TOP:
        target = bar.minimum;
        break;
    case SB_BOTTOM:
        target = bar.maximum;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        target = bar.trackPosition;
        break;
    default:
        break;
    }
    // The last page starts at maximum − page + 1 (a bar without a page can reach its maximum); a page
    // larger than the range leaves only the minimum.
    const int64_t highest = std::max<int64_t>(int64_t{bar.maximum} - std::max(bar.page - 1, 0), bar.minimum);
    return static_cast<int>(std::clamp<int64_t>(target, bar.minimum, highest));
}

} // namespace shell
