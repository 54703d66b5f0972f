// Layout of the touch list without a window: cells per mode, rows and pages, scroll limits, the
// columns of the details mode, item rectangles and hit tests.
#include "list/ItemGeometry.h"
#include "list/ListColumns.h"
#include "list/ListLayout.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// A QVGA device: B = 1, S = 16, L = 32, 13-pixel lines.
constexpr ListMetrics kQvga{1, 16, 32, 13};
// The same four fields as kQvga, each doubled.
constexpr ListMetrics kVga{2, 32, 64, 26};

// Builds a layout with no window: header 0 means no header and columns 0 means no column total,
// the border comes from the metrics, and the cell template comes from ModeTemplate for the same
// metrics.
ListLayout Layout(DWORD mode, RECT client, int count, const ListMetrics& metrics = kQvga, int header = 0,
                  int columns = 0) {
    LayoutInput input;
    input.mode = mode;
    input.client = client;
    input.count = count;
    input.headerHeight = header;
    input.columnTotal = columns;
    input.border = metrics.border;
    return ComputeLayout(input, ModeTemplate(mode, metrics));
}

struct TemplateCase {
    DWORD mode;
    ListMetrics metrics;
    int width, height; // 0: the view's width
};

TEST(TouchListLayout, ModeTemplatesFollowTheBorderAndIconSizes) {
    const TemplateCase cases[] = {
        {kViewDetails, kQvga, 0, 17},      {kViewDetails, kVga, 0, 34},  {kViewTiles, kQvga, 0, 33},
        {kViewTiles, kVga, 0, 66},         {kViewSmallIcons, kQvga, 80, 17},
        {kViewThumbnails, kQvga, 72, 82},  {kViewThumbnails, kVga, 144, 164},
        // 41B by 30B cannot hold a 32-pixel icon over its name: the cell grows to both.
        {kViewLargeIcons, kQvga, 56, 61},  {kViewLargeIcons, kVga, 112, 122},
    };
    // Besides the template's size, item 0 of a 10-item layout at 240x320 must have its icon inside
    // its cell and a label at least one line tall.
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " B " << c.metrics.border);
        const CellTemplate cell = ModeTemplate(c.mode, c.metrics);
        EXPECT_EQ(cell.width, c.width);
        EXPECT_EQ(cell.height, c.height);
        const ItemParts parts = ItemPartsOf(Layout(c.mode, {0, 0, 240, 320}, 10, c.metrics), c.metrics, false, 100, 0, {});
        EXPECT_LE(parts.icon.bottom, parts.cell.bottom) << "the icon fits its cell";
        EXPECT_GE(parts.label.bottom - parts.label.top, c.metrics.lineHeight) << "a line of the name fits";
    }
}

TEST(TouchListLayout, CountsCellsRowsAndTheScrollRange) {
    // Details at 240x320 under a 17-pixel header: 303 pixels hold 17 whole rows of 17.
    ListLayout details = Layout(kViewDetails, {0, 0, 240, 320}, 100, kQvga, 17);
    // 320 - 17 leaves 303 pixels, and 303 / 17 gives 17 whole rows (289 pixels); maxY is (100 -
    // 17) * 17 = 1411, the lower drag limit is the full 1700, and one column never pans sideways.
    EXPECT_EQ(details.view.top, 17);
    EXPECT_EQ(details.columnsPerRow, 1);
    EXPECT_EQ(details.rowsPerPage, 17);
    EXPECT_EQ(details.rows, 100);
    EXPECT_EQ(details.maxY, (100 - 17) * 17);
    EXPECT_EQ(details.dragLimits.bottom, 100 * 17);
    EXPECT_EQ(details.maxX, 0);

    // Thumbnails flow three to a 240-pixel row; 100 items take 34 rows.
    ListLayout thumbs = Layout(kViewThumbnails, {0, 0, 240, 320}, 100);
    // 240 / 72 gives 3 cells a row, ceil(100 / 3) gives 34 rows, and 320 / 82 gives 3 rows a page.
    EXPECT_EQ(thumbs.columnsPerRow, 3);
    EXPECT_EQ(thumbs.rows, 34);
    EXPECT_EQ(thumbs.rowsPerPage, 3);

    // Flowing cells share the spare width: two 80-pixel small-icon cells in 224 pixels.
    ListLayout small = Layout(kViewSmallIcons, {0, 0, 224, 320}, 100);
    // 224 / 80 gives 2 cells, and the width is spread so each is 224 / 2 = 112.
    EXPECT_EQ(small.columnsPerRow, 2);
    EXPECT_EQ(small.cellWidth, 112);

    // Fewer items than a page: nothing scrolls.
    EXPECT_EQ(Layout(kViewDetails, {0, 0, 240, 320}, 5).maxY, 0);
}

TEST(TouchListLayout, AWindowOfNoSizeDividesNothing) {
    for (DWORD mode : {kViewDetails, kViewTiles, kViewSmallIcons, kViewLargeIcons, kViewThumbnails}) {
        SCOPED_TRACE(mode);
        // With a zero client every division must be guarded: a cell at least 1 wide, one column
        // and one row a page, so rows equals the count. A hit test finds nothing, and an empty
        // range has first greater than last.
        const ListLayout layout = Layout(mode, {0, 0, 0, 0}, 1000);
        EXPECT_GE(layout.cellWidth, 1);
        EXPECT_EQ(layout.columnsPerRow, 1);
        EXPECT_EQ(layout.rowsPerPage, 1);
        EXPECT_EQ(layout.rows, 1000);
        EXPECT_EQ(ItemAt(layout, {0, 0}, {}), -1);
        const ItemRange range = ItemsIn(layout, {0, 0, 10, 10}, {});
        EXPECT_GT(range.first, range.last) << "nothing to paint";
    }
}

TEST(TouchListLayout, WideColumnsPanSidewaysWithRoomPastTheEdges) {
    const ListLayout layout = Layout(kViewDetails, {0, 0, 240, 320}, 50, kQvga, 17, 400);
    // The cell takes the 400-pixel column total and maxX is 400 - 240 = 160; the left drag limit
    // lies 100 pixels before 0, so a swipe can go past the edge.
    EXPECT_EQ(layout.cellWidth, 400);
    EXPECT_EQ(layout.maxX, 160);
    EXPECT_EQ(layout.dragLimits.left, -100);
    EXPECT_GT(layout.dragLimits.right - layout.dragLimits.left, layout.ViewWidth()) << "a horizontal swipe is possible";
}

struct ColumnCase {
    const char* name;
    std::vector<int> requested;
    int viewWidth;
    std::vector<int> widths;
};

TEST(TouchListColumns, FixedColumnsKeepTheirWidthAndTheRestIsShared) {
    // Widths below 5 rise to 5 before sharing, so {0, 3, share} in 100 leaves 100 - 5 - 5 = 90 for
    // the share. Left over: 240 - 100 = 140 split two ways gives 70 each; a remainder of 10 stays
    // 10; 5 (from 235) and -60 (from 300) both become 20.
    const ColumnCase cases[] = {
        {"two shares of what 100 pixels leave", {100, kShareWidth, kShareWidth}, 240, {100, 70, 70}},
        {"fixed widths are at least 5", {0, 3, kShareWidth}, 100, {5, 5, 90}},
        {"a share of 10 stays", {230, kShareWidth}, 240, {230, 10}},
        {"a share below 10 becomes 20", {235, kShareWidth}, 240, {235, 20}},
        {"a share of nothing becomes 20", {300, kShareWidth}, 240, {300, 20}},
        {"no sharing column", {60, 60}, 240, {60, 60}},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListColumns columns;
        for (int width : c.requested) {
            ListColumn column;
            column.requested = width;
            columns.Insert(columns.Count(), column);
        }
        columns.Distribute(c.viewWidth);
        ASSERT_EQ(columns.Count(), static_cast<int>(c.widths.size()));
        for (int i = 0; i < columns.Count(); ++i) EXPECT_EQ(columns[i].width, c.widths[i]) << "column " << i;
    }
}

TEST(TouchListColumns, AtMostFiveAndIndexesOutsideFail) {
    ListColumns columns;
    // Five columns fill the list: Insert returns the place it used and -1 when full, and Delete of
    // index 4 makes room again. An index above 4 or below 0 fails even then, and an index past the
    // end but at most 4 appends, as two.Insert(3) landing at 1 shows. A bad index reads a width of
    // 0 and refuses a new one, and a width of -2 is refused too.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(columns.Insert(i, ListColumn{}), i);
    EXPECT_EQ(columns.Insert(2, ListColumn{}), -1) << "a sixth column";
    EXPECT_EQ(columns.Count(), 5);
    EXPECT_TRUE(columns.Delete(4));
    EXPECT_EQ(columns.Insert(5, ListColumn{}), -1) << "index above 4";
    EXPECT_EQ(columns.Insert(-1, ListColumn{}), -1);
    EXPECT_EQ(columns.Insert(4, ListColumn{}), 4);
    EXPECT_FALSE(columns.Delete(5));
    EXPECT_EQ(columns.RequestedWidth(7), 0);
    EXPECT_FALSE(columns.SetRequestedWidth(7, 10));
    EXPECT_FALSE(columns.SetRequestedWidth(0, -2));

    // An index past the end appends.
    ListColumns two;
    two.Insert(0, ListColumn{});
    EXPECT_EQ(two.Insert(3, ListColumn{}), 1);
}

TEST(TouchListColumns, FindsTheColumnAndTheEdgeUnderTheFinger) {
    ListColumns columns;
    for (int width : {100, 50, 90}) {
        ListColumn column;
        column.requested = width;
        columns.Insert(columns.Count(), column);
    }
    // 100 + 50 + 90 fill 240 exactly, so the columns are [0,100), [100,150) and [150,240), and 240
    // hits none. With a reach of 10, 95 finds edge 0 at 100 and 147 finds edge 1 at 150, while 125
    // is 25 from both.
    columns.Distribute(240);
    EXPECT_EQ(columns.ColumnAt(0), 0);
    EXPECT_EQ(columns.ColumnAt(99), 0);
    EXPECT_EQ(columns.ColumnAt(100), 1);
    EXPECT_EQ(columns.ColumnAt(239), 2);
    EXPECT_EQ(columns.ColumnAt(240), -1);
    EXPECT_EQ(columns.EdgeNear(95, 10), 0);
    EXPECT_EQ(columns.EdgeNear(147, 10), 1);
    EXPECT_EQ(columns.EdgeNear(125, 10), -1);
}

TEST(TouchListGeometry, HitTestsFindTheCellUnderThePointAtAnyScrollPosition) {
    // A point's content y is its y plus the scroll y. At scroll 82, (1,1) is y 83 in row 1, which
    // is item 3, while at scroll 80 it is y 81, still row 0. x 220 lies past 3 * 72 = 216, and
    // (80,250) is row 3, column 1, which would be item 10 of 10. ItemCell(4) is column 1 at left
    // 72 and row 1 at top 82 - 10 = 72.
    const ListLayout layout = Layout(kViewThumbnails, {0, 0, 240, 320}, 10); // 3 per row, 82 high
    struct Case {
        POINT point;
        POINT scroll;
        int item;
    } cases[] = {
        {{1, 1}, {0, 0}, 0},     {{73, 1}, {0, 0}, 1},   {{1, 83}, {0, 0}, 3},  {{1, 1}, {0, 82}, 3},
        {{1, 1}, {0, 80}, 0},    {{220, 1}, {0, 0}, -1} /* beside the third cell */,
        {{1, 250}, {0, 0}, 9},   {{80, 250}, {0, 0}, -1} /* past the last item */,
        {{1, -1}, {0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " at " << c.scroll.y);
        EXPECT_EQ(ItemAt(layout, c.point, c.scroll), c.item);
    }
    const RECT cell = ItemCell(layout, 4, {0, 10});
    EXPECT_EQ(cell.left, 72);
    EXPECT_EQ(cell.top, 72);
}

TEST(TouchListGeometry, PartsOfAnItemInCheckMode) {
    ListLayout layout = Layout(kViewDetails, {0, 0, 240, 320}, 10, kQvga, 17);
    const ItemParts plain = ItemPartsOf(layout, kQvga, false, 120, 2, {});
    const ItemParts checked = ItemPartsOf(layout, kQvga, true, 120, 2, {});
    EXPECT_TRUE(IsRectEmpty(&plain.check));
    EXPECT_EQ(checked.check.right - checked.check.left, 15);
    // The check box sits 1 in from the cell, so the icon moves by 1 + 15 + 4 = 20; the label
    // starts after the 16-pixel icon plus 3, and it ends at 119, just inside the 120 passed to
    // ItemPartsOf.
    EXPECT_EQ(checked.icon.left - plain.icon.left, 20) << "15B box and a 4B gap after 1B";
    EXPECT_EQ(plain.label.left - plain.cell.left, 16 + 3) << "text after the icon";
    EXPECT_EQ(plain.label.right, 119) << "the name stays in the first column";
    const RECT inset = ItemPart(plain, kPartInset, 1);
    EXPECT_EQ(inset.left, plain.cell.left + 3);
    EXPECT_EQ(inset.bottom, plain.cell.bottom - 3);
    const RECT unknown = ItemPart(plain, 9, 1);
    EXPECT_TRUE(IsRectEmpty(&unknown)) << "an unknown part";
}

TEST(TouchListGeometry, PaintingAskOnlyForTheRowsAnAreaMeets) {
    const ListLayout layout = Layout(kViewDetails, {0, 0, 240, 340}, 100000, kQvga, 17);
    // A one-row strip at the bottom after a scroll of one row.
    const ItemRange strip = ItemsIn(layout, {0, 340 - 17, 240, 340}, {0, 17});
    EXPECT_EQ(strip.first, 19);
    EXPECT_EQ(strip.last, 19);
    const ItemRange page = ItemsIn(layout, {0, 0, 240, 340}, {0, 0});
    EXPECT_EQ(page.first, 0);
    EXPECT_EQ(page.last, 18);
    const ItemRange header = ItemsIn(layout, {0, 0, 240, 17}, {0, 0});
    EXPECT_GT(header.first, header.last) << "the header shows no item";
}

TEST(TouchListGeometry, ScrollingShowsAnItemWithTheLeastMovement) {
    const ListLayout layout = Layout(kViewDetails, {0, 0, 240, 170}, 100); // 10 rows a page
    // Ten rows of 17 fill the 170 pixels. Item 10 spans 170..187, so a scroll of 17 brings its
    // bottom in, and item 3 at 51 lies above a view at 170, so the scroll goes up to 51. Item 99
    // needs maxY, (100 - 10) * 17 = 1530, and a missing item keeps the scroll as it was. The clamp
    // holds y to [0, maxY] and x to maxX, which is 0 here, and the top item at y 35 is 35 / 17 =
    // 2.
    EXPECT_EQ(ScrollToShow(layout, 5, {0, 0}).y, 0) << "already shown";
    EXPECT_EQ(ScrollToShow(layout, 10, {0, 0}).y, 17) << "one row down";
    EXPECT_EQ(ScrollToShow(layout, 3, {0, 170}).y, 51) << "up to its row";
    EXPECT_EQ(ScrollToShow(layout, 99, {0, 0}).y, layout.maxY);
    EXPECT_EQ(ScrollToShow(layout, 100, {0, 40}).y, 40) << "no such item";
    EXPECT_EQ(ClampScroll(layout, {5, -20}).y, 0);
    EXPECT_EQ(ClampScroll(layout, {5, 99999}).y, layout.maxY);
    EXPECT_EQ(ClampScroll(layout, {5, 0}).x, 0);
    EXPECT_EQ(TopItem(layout, {0, 35}), 2);
}

} // namespace
} // namespace shell
