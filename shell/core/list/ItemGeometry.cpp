// Item rectangles and hit tests.
#include "ItemGeometry.h"

#include <algorithm>
#include <climits>

namespace shell {

namespace {

// Right and bottom are raised to at least left and top, so a cell that is too small yields an
// empty rectangle rather than an inverted one.
RECT Rect(int left, int top, int right, int bottom) { return {left, top, std::max(left, right), std::max(top, bottom)}; }

// A square of `size` centred vertically at `left` in `cell`.
RECT SquareAt(const RECT& cell, int left, int size) {
    // When `size` exceeds the cell's height, the top falls above cell.top and the square overhangs
    // evenly.
    const int top = cell.top + (cell.bottom - cell.top - size) / 2;
    return {left, top, left + size, top + size};
}

} // namespace

RECT ItemCell(const ListLayout& layout, int index, POINT scroll) {
    // Items fill rows left to right: with 4 columns, index 9 is row 2, column 1.
    const int row = index / layout.columnsPerRow, column = index % layout.columnsPerRow;
    // The top is computed in 64 bits because row × cellHeight can exceed int for long lists. It is
    // clamped to half the int range so that adding cellHeight cannot overflow.
    const long long top = static_cast<long long>(row) * layout.cellHeight - scroll.y + layout.view.top;
    const int left = column * layout.cellWidth - scroll.x + layout.view.left;
    const int clampedTop = static_cast<int>(std::clamp<long long>(top, INT_MIN / 2, INT_MAX / 2));
    return {left, clampedTop, left + layout.cellWidth, clampedTop + layout.cellHeight};
}

ItemParts ItemPartsOf(const ListLayout& layout, const ListMetrics& m, bool checkMode, int firstColumnWidth, int index,
                      POINT scroll) {
    ItemParts parts;
    const RECT c = ItemCell(layout, index, scroll);
    parts.cell = c;
    const int b = m.border;
    // The box is 15 borders square but no taller than the cell less a border above and below:
    // border 2 in a 24-pixel cell gives min(30, 20) = 20.
    const int checkSize = std::min(15 * b, std::max<int>(c.bottom - c.top - 2 * b, 0));
    // The check box is 15B wide and keeps 4B to the icon.
    const int offset = checkMode ? b + 15 * b + 4 * b : 0;
    if (checkMode) parts.check = SquareAt(c, c.left + b, checkSize);
    switch (layout.mode) {
    case kViewDetails:
    case kViewSmallIcons: {
        parts.icon = SquareAt(c, c.left + offset + b, m.smallIcon);
        // In details view the label ends at the first column's right edge instead of the cell's.
        const int right = layout.mode == kViewDetails ? c.left + firstColumnWidth : c.right;
        parts.label = Rect(c.left + offset + m.smallIcon + 3 * b, c.top, right - b, c.bottom);
        break;
    }
    case kViewTiles: {
        parts.icon = SquareAt(c, c.left + offset + b, m.largeIcon);
        // Tiles split the text at the cell's vertical midpoint, with the name above and the
        // details below.
        const int middle = c.top + (c.bottom - c.top) / 2;
        const int left = parts.icon.right + 2 * b;
        parts.label = Rect(left, c.top + b, c.right - 2 * b, middle);
        parts.details = Rect(left, middle, c.right - 2 * b, c.bottom - b);
        break;
    }
    case kViewThumbnails: {
        // Thumbnails reserve one text line plus two borders at the bottom; the image fills the
        // rest, inset by three borders.
        const int labelTop = c.bottom - m.lineHeight - 2 * b;
        parts.icon = Rect(c.left + 3 * b, c.top + 3 * b, c.right - 3 * b, labelTop - b);
        parts.label = Rect(c.left + b, labelTop, c.right - b, c.bottom - b);
        // Here the check box sits at the cell's top-left corner rather than centred vertically,
        // and `offset` is not used.
        if (checkMode) parts.check = {c.left + b, c.top + b, c.left + b + checkSize, c.top + b + checkSize};
        break;
    }
    default: { // large icons: the icon over the name
        // The icon is centred horizontally in the cell.
        const int left = c.left + (c.right - c.left - m.largeIcon) / 2;
        parts.icon = {left, c.top + b, left + m.largeIcon, c.top + b + m.largeIcon};
        parts.label = Rect(c.left + b, parts.icon.bottom + b, c.right - b, c.bottom - b);
        if (checkMode) parts.check = {c.left + b, c.top + b, c.left + b + checkSize, c.top + b + checkSize};
        break;
    }
    }
    return parts;
}

RECT ItemPart(const ItemParts& parts, int part, int border) {
    switch (part) {
    case kPartWhole:
        return parts.cell;
    case kPartIcon:
        return parts.icon;
    case kPartLabel:
        return parts.label;
    case kPartInset: {
        RECT inset = parts.cell;
        // A negative inflation shrinks each side by three borders.
        InflateRect(&inset, -3 * border, -3 * border);
        return inset;
    }
    case kPartCheckBox:
        return parts.check;
    default:
        // An unknown part code gives an empty rectangle.
        return {};
    }
}

int ItemAt(const ListLayout& layout, POINT point, POINT scroll) {
    // A point outside the view misses even where a cell would lie.
    if (!PtInRect(&layout.view, point)) return -1;
    const long long x = static_cast<long long>(point.x) - layout.view.left + scroll.x;
    const long long y = static_cast<long long>(point.y) - layout.view.top + scroll.y;
    // Negative content coordinates arise only from a negative scroll, and they hit nothing.
    if (x < 0 || y < 0) return -1;
    const long long column = x / layout.cellWidth, row = y / layout.cellHeight;
    // A point right of a row's last column hits nothing instead of wrapping to the next row.
    if (column >= layout.columnsPerRow) return -1;
    const long long index = row * layout.columnsPerRow + column;
    // With 3 columns of 80-pixel cells, content point (170, 90) is column 2, row 1, index 5: a hit
    // only when count exceeds 5.
    return index < layout.count ? static_cast<int>(index) : -1;
}

ItemRange ItemsIn(const ListLayout& layout, const RECT& area, POINT scroll) {
    RECT visible;
    // The area is first cut to the view; an empty list or no overlap gives the default range.
    if (layout.count <= 0 || !IntersectRect(&visible, &area, &layout.view)) return {};
    const long long top = static_cast<long long>(visible.top) - layout.view.top + scroll.y;
    // One is subtracted because RECT bottoms are exclusive, so a row that starts exactly at the
    // edge is not included.
    const long long bottom = static_cast<long long>(visible.bottom) - 1 - layout.view.top + scroll.y;
    const long long firstRow = std::max<long long>(top, 0) / layout.cellHeight;
    // A negative bottom would truncate toward zero into row 0, so it is mapped to -1, which
    // empties the range.
    const long long lastRow = bottom < 0 ? -1 : bottom / layout.cellHeight;
    if (lastRow < firstRow) return {};
    ItemRange range;
    // Whole rows are returned: with 4 columns, rows 2 to 3 and a count of 14 give first 8 and last
    // min(16, 14) - 1 = 13.
    range.first = static_cast<int>(std::min<long long>(firstRow * layout.columnsPerRow, layout.count));
    range.last = static_cast<int>(std::min<long long>((lastRow + 1) * layout.columnsPerRow, layout.count) - 1);
    return range;
}

int TopItem(const ListLayout& layout, POINT scroll) {
    // A negative scroll counts as 0; the result is the top row's first item, capped at count - 1
    // and 0 for an empty list.
    const int row = std::max(scroll.y, 0L) / layout.cellHeight;
    return std::min(row * layout.columnsPerRow, std::max(layout.count - 1, 0));
}

POINT ClampScroll(const ListLayout& layout, POINT scroll) {
    // Scroll offsets run from 0 to the layout's maxX and maxY.
    return {std::clamp<LONG>(scroll.x, 0, layout.maxX), std::clamp<LONG>(scroll.y, 0, layout.maxY)};
}

POINT ScrollToShow(const ListLayout& layout, int index, POINT scroll) {
    if (index < 0 || index >= layout.count) return scroll;
    const int row = index / layout.columnsPerRow;
    const long long top = static_cast<long long>(row) * layout.cellHeight;
    const long long bottom = top + layout.cellHeight;
    POINT target = scroll;
    // The scroll moves the least it can: up to the item's top, or down so its bottom meets the
    // view's bottom. With 50-pixel rows, a 200-pixel view, scroll 0 and row 5, the bottom is 300,
    // so the target is 100.
    if (top < scroll.y) {
        target.y = static_cast<LONG>(top);
    } else if (bottom > static_cast<long long>(scroll.y) + layout.ViewHeight()) {
        target.y = static_cast<LONG>(bottom - layout.ViewHeight());
    }
    // Clamping keeps a target beyond maxY within range near the end of the list.
    return ClampScroll(layout, target);
}

} // namespace shell
