// Touches on a plain skinned bar.
#include "BarTouch.h"

#include <algorithm>
#include <cmath>

namespace shell {

// A touch at along 150 on a track from 50 that is 400 long gives 100 * 100.0 / 400 = 25 in
// record.second.
BarTouchCommand PlainBarTouch(int along, int trackStart, int trackLength) {
    BarTouchCommand command;
    if (along < 0) {
        command.region = kRegionBefore;
    } else if (trackLength <= 0 || along >= trackStart + trackLength) {
        command.region = kRegionAfter;
    } else {
        command.region = kRegionPercent;
        const double percent = (along - trackStart) * 100.0 / trackLength;
        // An along between 0 and trackStart gives a negative percentage, which is clamped to 0.
        command.record.second = std::max(0, static_cast<int>(std::lround(percent)));
    }
    return command;
}

} // namespace shell
