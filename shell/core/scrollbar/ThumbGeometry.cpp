// Track and thumb arithmetic of the skinned bars.
#include "ThumbGeometry.h"

#include <algorithm>
#include <cmath>

namespace shell {

RECT TrackRect(const RECT& client, bool vertical, bool hasStrip, int b) {
    if (vertical) return {client.right - 5 * b, client.top + b, client.right - b, std::max(client.bottom - b, client.top + b)};
    int top = client.bottom - 5 * b;
    if (!hasStrip) top = client.top + (client.bottom - client.top - 4 * b) / 2;
    return {client.left + b, top, std::max(client.right - b, client.left + b), top + 4 * b};
}

ThumbSpan ComputeThumb(int trackStart, int trackLength, const BarScrollInfo& info, int b) {
    ThumbSpan thumb;
    const int trackEnd = trackStart + std::max(trackLength, 0);
    if (trackLength < 4 * b) {
        thumb.length = 4 * b;
        thumb.start = std::min(trackStart, trackEnd - thumb.length);
        return thumb;
    }
    // The range counts from the minimum; an empty range divides nothing.
    const double range = std::max(static_cast<double>(info.maximum) - info.minimum, 1.0);
    const double position = static_cast<double>(info.position) - info.minimum;
    const double scale = trackLength / (position < 0 ? range - position : range);
    thumb.length = static_cast<int>(std::lround(std::max(info.page, 0) * scale));
    thumb.start = trackStart + static_cast<int>(std::lround(std::max(position, 0.0) * scale));
    // Only a bar without a page has no thumb: a page too small to show (a long list) grows below.
    if (info.page <= 0) {
        thumb.length = 0;
        return thumb;
    }
    const int minimum = 6 * b;
    if (thumb.length < minimum) {
        thumb.start -= (minimum - thumb.length) / 2;
        thumb.length = minimum;
    }
    thumb.length = std::min(thumb.length, trackLength);
    thumb.start = std::clamp(thumb.start, trackStart, trackEnd - thumb.length);
    return thumb;
}

RECT ThumbRect(const RECT& track, bool vertical, const ThumbSpan& thumb) {
    if (vertical) return {track.left, thumb.start, track.right, thumb.start + thumb.length};
    return {thumb.start, track.top, thumb.start + thumb.length, track.bottom};
}

} // namespace shell
