// Where a scroll-bar command (WM_VSCROLL/WM_HSCROLL code) takes a bar: pure arithmetic on the bar's
// range, page and positions, so that the window only reads the bar and reports the result.
#pragma once

#include <windows.h>

namespace shell {

struct ScrollBarState {
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;
    int trackPosition = 0;
};

// The position after `code` (SB_LINEUP ... SB_BOTTOM, SB_THUMBTRACK, SB_THUMBPOSITION; any other code
// keeps the position), clamped to minimum … maximum − page + 1. The clamp never falls below the
// minimum, even when the page is larger than the range.
int ScrollBarTarget(UINT code, const ScrollBarState& bar);

} // namespace shell
