// Scroll-bar commands: every code, the clamp to the last page, and a page larger than the range.
#include "touch/ScrollBarCommand.h"

#include <gtest/gtest.h>

#include <climits>

using namespace shell;

namespace {

// One row of the table: a scroll-bar command code, the bar it acts on, and the position
// ScrollBarTarget must answer; the name labels the row when it fails.
struct BarCase {
    const char* name;
    UINT code;
    ScrollBarState bar;
    int expected;
};

TEST(KineticScrollBar, CommandsMoveWithinTheBarsRange) {
    // Range 0..999 with a page of 200: positions 0..800.
    const ScrollBarState bar{0, 999, 200, 400, 650};
    // The last position is the maximum less the page plus one: 999 - 200 + 1 = 800, so a page down
    // from 700 stops at 800. Page up from 400 gives 200. With a page of 0 the bottom is the
    // maximum itself (50). With a page of 200 over the range 5..99, no position above the minimum
    // 5 is left. The fifth field is what the thumb cases answer.
    const BarCase cases[] = {
        {"line up", SB_LINEUP, bar, 399},
        {"line down", SB_LINEDOWN, bar, 401},
        {"page up", SB_PAGEUP, bar, 200},
        {"page down", SB_PAGEDOWN, bar, 600},
        {"top", SB_TOP, bar, 0},
        {"bottom is the last page", SB_BOTTOM, bar, 800},
        {"thumb track", SB_THUMBTRACK, bar, 650},
        {"thumb position", SB_THUMBPOSITION, bar, 650},
        {"end scroll keeps the position", SB_ENDSCROLL, bar, 400},
        {"page down clamps", SB_PAGEDOWN, {0, 999, 200, 700, 0}, 800},
        {"line up clamps at the minimum", SB_LINEUP, {10, 999, 200, 10, 0}, 10},
        {"a bar without a page reaches its maximum", SB_BOTTOM, {0, 50, 0, 0, 0}, 50},
        {"a page larger than the range leaves the minimum", SB_BOTTOM, {5, 99, 200, 5, 0}, 5},
        {"... also for the thumb", SB_THUMBTRACK, {5, 99, 200, 5, 60}, 5},
        {"no overflow at the ends of int", SB_LINEDOWN, {INT_MIN, INT_MAX, 1, INT_MAX, 0}, INT_MAX},
    };
    for (const BarCase& c : cases) {
        // The trace puts the case name on any failure, so a failing row in the loop can be told
        // from the others.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScrollBarTarget(c.code, c.bar), c.expected);
    }
}

} // namespace
