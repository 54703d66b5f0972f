// Where a finger on a skinned bar without an index strip points: before the bar, past the end of
// its track, or at a percentage along the track.
#pragma once

#include "BarProtocol.h"

#include <windows.h>

namespace shell {

struct BarTouchCommand {
    uint32_t region = 0;
    BarRecord record;
};

// `along` is y on the vertical bar and x on the horizontal one (client coordinates); the track runs
// from `trackStart`, `trackLength` long. Negative: kRegionBefore. At or beyond the track's end:
// kRegionAfter. Otherwise kRegionPercent with the percentage rounded half away from zero, at least
// 0, in record.second.
BarTouchCommand PlainBarTouch(int along, int trackStart, int trackLength);

} // namespace shell
