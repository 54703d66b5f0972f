// Layout arithmetic of the touch list.
#include "ListLayout.h"

#include <algorithm>
#include <climits>

namespace shell {

CellTemplate ModeTemplate(DWORD mode, const ListMetrics& m) {
    const int b = m.border;
    switch (mode & kViewModeMask) {
    case kViewDetails:
        return {0, std::max(m.smallIcon + b, m.lineHeight + 2 * b)};
    case kViewTiles:
        return {0, std::max(m.largeIcon + b, 2 * m.lineHeight + 3 * b)};
    case kViewSmallIcons:
        return {80 * b, std::max(m.smallIcon + b, m.lineHeight + 2 * b)};
    case kViewThumbnails:
        return {72 * b, std::max(82 * b, 64 * b + m.lineHeight + 4 * b)};
    default:
        // 41B by 30B cannot hold a 32B icon and its name: the cell grows to the icon and two lines.
        return {std::max(41 * b, m.largeIcon + 24 * b), std::max(30 * b, m.largeIcon + 3 * b + 2 * m.lineHeight)};
    }
}

int HeaderHeight(const ListMetrics& metrics) { return metrics.lineHeight + 4 * metrics.border; }

ListLayout ComputeLayout(const LayoutInput& input, const CellTemplate& cell) {
    ListLayout layout;
    layout.mode = input.mode & kViewModeMask;
    layout.count = std::max(input.count, 0);
    layout.headerHeight = std::max(input.headerHeight, 0);
    layout.view = input.client;
    layout.view.top = std::min(layout.view.top + layout.headerHeight, layout.view.bottom);
    const int viewWidth = std::max(layout.ViewWidth(), 0);
    const int viewHeight = std::max(layout.ViewHeight(), 0);

    // A window of no width still has cells one pixel wide: nothing below divides by zero.
    int width = cell.width > 0 ? cell.width : viewWidth;
    if (layout.mode == kViewDetails) width = std::max(width, input.columnTotal);
    layout.cellWidth = std::max(width, 1);
    layout.cellHeight = std::max(cell.height, 1);
    layout.columnsPerRow = std::max(viewWidth / layout.cellWidth, 1);
    if ((layout.mode == kViewSmallIcons || layout.mode == kViewLargeIcons) && viewWidth > layout.cellWidth) {
        // Icon cells share the row's spare width: the names get room instead of an empty margin at
        // the right. Thumbnails keep their size, the pictures' scale.
        layout.cellWidth = viewWidth / layout.columnsPerRow;
    }
    layout.rowsPerPage = std::max(viewHeight / layout.cellHeight, 1);
    layout.rows = static_cast<int>((static_cast<long long>(layout.count) + layout.columnsPerRow - 1) / layout.columnsPerRow);

    layout.contentWidth = layout.columnsPerRow * layout.cellWidth;
    layout.contentHeight = static_cast<int>(std::min<long long>(static_cast<long long>(layout.rows) * layout.cellHeight, INT_MAX / 2));
    layout.maxY = std::max(0, static_cast<int>(std::min<long long>(
                                  static_cast<long long>(layout.rows - layout.rowsPerPage) * layout.cellHeight, INT_MAX / 2)));
    layout.dragLimits = {0, 0, layout.contentWidth, layout.contentHeight};
    if (layout.mode == kViewDetails && input.columnTotal > viewWidth) {
        // Columns wider than the view pan sideways, with room to pull past either edge.
        layout.maxX = input.columnTotal - viewWidth;
        layout.dragLimits.left = -100 * input.border;
        layout.dragLimits.right = layout.maxX + viewWidth + 100 * input.border;
    }
    return layout;
}

} // namespace shell
