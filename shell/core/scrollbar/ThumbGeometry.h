// The track and thumb of a skinned scroll bar: pure arithmetic over the bar's client rectangle and
// its scroll information.
#pragma once

#include <windows.h>

namespace shell {

struct BarScrollInfo {
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;
    int trackPosition = 0;
};

// Vertical: 4B wide along the right edge, inset by B at the top, bottom and right. Horizontal: 4B
// high, inset by B at the left and right, at the bottom (inset B) with a strip, else centred.
RECT TrackRect(const RECT& client, bool vertical, bool hasStrip, int border);

struct ThumbSpan {
    int start = 0;  // along the bar, in client coordinates
    int length = 0; // 0: no thumb is drawn
};

// The thumb along a track from `trackStart`, `trackLength` long. The scale is the track length over
// the maximum (over maximum − position while the position is negative, so that pulling past the
// top shrinks the thumb); a maximum of 0 or less counts as 1. Without a page there is no thumb
// (length 0). A thumb shorter than 6B grows to 6B
// (half the growth moving its start back), never starts before the track nor ends after it; on a
// track shorter than 4B the thumb is 4B long and ends at the track's end at the latest.
ThumbSpan ComputeThumb(int trackStart, int trackLength, const BarScrollInfo& info, int border);

// The thumb's rectangle in the bar.
RECT ThumbRect(const RECT& track, bool vertical, const ThumbSpan& thumb);

} // namespace shell
