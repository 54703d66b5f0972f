// The touch list's selection rules, arrow keys and filter text, without a window.
#include "list/FilterText.h"
#include "list/KeyNavigation.h"
#include "list/ListSelection.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

// Selects anchor, then extends to end. Range(10, 6, 3) starting its Next at 3 shows the selection
// covers both ends in either direction.
ListSelection Range(int count, int anchor, int end) {
    ListSelection selection;
    selection.SetCount(count);
    selection.Select(anchor);
    selection.ExtendTo(end);
    return selection;
}

// Next(after) returns the first selected index above after, or -1 if there is none. The cases
// cover before, inside and after the range, an empty selection, the largest int and negative
// starts.
TEST(TouchListSelection, NextItemNeverLeavesTheSelectionOrTheItems) {
    struct Case {
        const char* name;
        ListSelection selection;
        int after;
        int next;
    } cases[] = {
        {"the first selected", Range(10, 6, 3), -1, 3},
        {"inside the range", Range(10, 3, 6), 4, 5},
        {"the last selected has no next", Range(10, 3, 6), 6, -1},
        {"before the range", Range(10, 3, 6), 1, -1},
        {"after the range", Range(10, 3, 6), 8, -1},
        {"nothing selected", ListSelection{}, -1, -1},
        {"a huge index", Range(10, 3, 6), 0x7FFFFFFF, -1},
        {"any negative start is the start", Range(10, 3, 6), -5, 3},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.selection.Next(c.after), c.next);
    }
    // A selection that ran to the end of a list that then shrank.
    ListSelection shrunk = Range(10, 5, 9);
    // A count of 8 cuts the range 5..9 to 5..7.
    shrunk.SetCount(8);
    EXPECT_EQ(shrunk.Next(6), 7);
    EXPECT_EQ(shrunk.Next(7), -1) << "item 8 no longer exists";
}

TEST(TouchListSelection, ShrinkingTheCountCutsTheSelectionFocusAndChecks) {
    ListSelection selection = Range(100, 40, 90);
    selection.SetChecked(70);
    // Cutting to 60 items trims 40..90 to 40..59, moves the focus from 90 to 59, and lowers the
    // checked count from 70 to the count.
    selection.SetCount(60);
    EXPECT_EQ(selection.First(), 40);
    EXPECT_EQ(selection.Last(), 59);
    EXPECT_EQ(selection.Focus(), 59) << "the focus follows the end, which is gone";
    EXPECT_EQ(selection.Checked(), 60);

    // At 30 items the whole range 40..59 lies past the end, and the focus is clamped to 29.
    selection.SetCount(30);
    EXPECT_FALSE(selection.HasSelection()) << "all of it was beyond the end";
    EXPECT_EQ(selection.Next(-1), -1);
    EXPECT_EQ(selection.Focus(), 29);

    // With no items the focus is -1 and no index can be selected.
    selection.SetCount(0);
    EXPECT_EQ(selection.Focus(), -1);
    EXPECT_EQ(selection.SelectedCount(false), 0);
    EXPECT_FALSE(selection.Select(0));
}

TEST(TouchListSelection, SelectedCountInCheckModeCountsChecks) {
    ListSelection selection = Range(20, 2, 5);
    EXPECT_EQ(selection.SelectedCount(false), 4);
    // In check mode the count is the checked count, or 1 for the focused item when none is
    // checked. SetChecked clamps to the item count.
    EXPECT_EQ(selection.SelectedCount(true), 1) << "none checked, one focused";
    selection.SetChecked(7);
    EXPECT_EQ(selection.SelectedCount(true), 7);
    selection.SetChecked(50);
    EXPECT_EQ(selection.Checked(), 20) << "never more than the items";
    selection.SelectAll();
    EXPECT_EQ(selection.SelectedCount(false), 20);
    EXPECT_FALSE(selection.Select(20));
    EXPECT_FALSE(selection.Select(-1));
}

// A layout with perRow items across and perPage rows to a page.
ListLayout Grid(DWORD mode, int count, int perRow, int perPage) {
    ListLayout layout;
    layout.mode = mode;
    layout.count = count;
    layout.columnsPerRow = perRow;
    layout.rowsPerPage = perPage;
    return layout;
}

TEST(TouchListKeys, ArrowsMoveByRowItemOrPageAndClamp) {
    const ListLayout details = Grid(kViewDetails, 50, 1, 10);
    const ListLayout icons = Grid(kViewLargeIcons, 50, 4, 5);
    struct Case {
        const char* name;
        const ListLayout& layout;
        UINT key;
        int focus;
        int step;
        int target;
    } cases[] = {
        {"down a row", details, VK_DOWN, 5, 1, 6},
        {"up a row", details, VK_UP, 5, 1, 4},
        {"right pages in details", details, VK_RIGHT, 5, 1, 15},
        {"left pages in details", details, VK_LEFT, 15, 1, 5},
        {"a grown step", details, VK_DOWN, 5, 3, 8},
        {"clamped at the end", details, VK_DOWN, 49, 1, 49},
        {"clamped at the start", details, VK_LEFT, 3, 1, 0},
        {"down a row of icons", icons, VK_DOWN, 5, 1, 9},
        {"right an icon", icons, VK_RIGHT, 5, 1, 6},
        {"left an icon", icons, VK_LEFT, 5, 1, 4},
        {"no focus starts at the first", icons, VK_DOWN, -1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyMove move = ArrowTarget(c.key, c.focus, c.layout, c.step, false);
        EXPECT_EQ(move.target, c.target);
        EXPECT_FALSE(move.goToParent);
    }
}

TEST(TouchListKeys, LeftOnTheFirstItemOrAnEmptyListAsksForTheParentOncePerPress) {
    // An empty details list with no focus, and an eight-item icon grid focused on item 0.
    for (const ListLayout& layout : {Grid(kViewDetails, 0, 1, 10), Grid(kViewSmallIcons, 8, 3, 4)}) {
        const int focus = layout.count ? 0 : -1;
        EXPECT_TRUE(ArrowTarget(VK_LEFT, focus, layout, 1, false).goToParent);
        // The last argument marks a repeat of the same press, which does not ask for the parent
        // again.
        EXPECT_FALSE(ArrowTarget(VK_LEFT, focus, layout, 1, true).goToParent) << "a repeat of the same press";
        EXPECT_EQ(ArrowTarget(VK_LEFT, focus, layout, 1, false).target, -1) << "and the focus stays";
    }
    EXPECT_FALSE(ArrowTarget(VK_RIGHT, -1, Grid(kViewDetails, 0, 1, 10), 1, false).goToParent);
}

TEST(TouchListKeys, TheStepGrowsWhileAKeyRepeats) {
    KeyRepeat repeat;
    // false starts a new press with step 1.
    EXPECT_EQ(repeat.Step(false), 1);
    int step = 0;
    // After kRepeatsPerStep repeats the step reaches 2, and it stops growing at kMaxStep.
    for (int i = 0; i < KeyRepeat::kRepeatsPerStep; ++i) step = repeat.Step(true);
    EXPECT_EQ(step, 2);
    for (int i = 0; i < 100; ++i) step = repeat.Step(true);
    EXPECT_EQ(step, KeyRepeat::kMaxStep);
    EXPECT_EQ(repeat.Step(false), 1) << "a new press starts over";
}

TEST(TouchListFilter, TypingAndBackspaceEditTheFilterUpTo47Characters) {
    FilterText filter;
    EXPECT_EQ(filter.Type(L'\b', false), FilterText::Result::Unchanged) << "nothing to remove";
    EXPECT_EQ(filter.Type(L'\r', false), FilterText::Result::Unchanged) << "not a filter character";
    EXPECT_EQ(filter.Type(0x4E2D, false), FilterText::Result::Unchanged);
    // Fills the filter to kFilterMaxChars with cycling letters, and each one counts as a change.
    for (int i = 0; i < kFilterMaxChars; ++i) ASSERT_EQ(filter.Type(L'a' + i % 26, false), FilterText::Result::Changed);
    EXPECT_EQ(filter.Type(L'x', false), FilterText::Result::Refused) << "the 48th";
    EXPECT_EQ(filter.Text().size(), 47u);
    while (filter.Text().size() > 1) filter.Type(L'\b', false);
    EXPECT_EQ(filter.Type(L'\b', false), FilterText::Result::Changed);
    EXPECT_FALSE(filter.Active()) << "the last character ends the filter";
    EXPECT_EQ(filter.TextOrNull(), nullptr);

    // With the second argument true, typing is accepted only into an active filter, and Set makes
    // the filter active.
    EXPECT_EQ(filter.Type(L'a', true), FilterText::Result::Refused) << "only an active filter may be typed into";
    filter.Set(L"a");
    EXPECT_EQ(filter.Type(L'b', true), FilterText::Result::Changed);
    EXPECT_EQ(filter.Text(), L"ab");
}

TEST(TouchListFilter, TheOwnersTextObeysTheSameLimit) {
    FilterText filter;
    const std::wstring limit(kFilterMaxChars, L'q');
    // Exactly kFilterMaxChars is accepted, and one more is refused. Setting the same text again
    // reports Unchanged.
    EXPECT_EQ(filter.Set(limit.c_str()), FilterText::Result::Changed);
    EXPECT_EQ(filter.Set((limit + L"q").c_str()), FilterText::Result::Refused);
    EXPECT_EQ(filter.Text(), limit) << "a refused text leaves the filter as it was";
    EXPECT_EQ(filter.Set(limit.c_str()), FilterText::Result::Unchanged);
    // Both the empty text and null clear the filter.
    EXPECT_EQ(filter.Set(L""), FilterText::Result::Changed);
    EXPECT_FALSE(filter.Active());
    filter.Set(L"abc");
    EXPECT_EQ(filter.Set(nullptr), FilterText::Result::Changed);
    EXPECT_FALSE(filter.Active());
}

} // namespace
} // namespace shell
