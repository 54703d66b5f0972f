// Where the touch list puts its cells: the cell size of each view mode, how many cells fit a row and
// a page, how far the content scrolls, and the header of the details mode. Pure arithmetic.
#pragma once

#include "ListMetrics.h"
#include "TouchListProtocol.h"

#include <windows.h>

namespace shell {

// A cell of a mode. A width of 0 means the view's width.
struct CellTemplate {
    int width = 0;
    int height = 0;
};

// details: the view's width, S + B high; tiles: the view's width, L + B high; small icons: 80B by
// S + B; large icons: 41B by 30B, grown to hold the large icon over two lines of the name;
// thumbnails: 72B by 82B, grown likewise to hold a line of the name under the picture.
CellTemplate ModeTemplate(DWORD mode, const ListMetrics& metrics);
// The header of the details mode: one line of text with 2B above and below.
int HeaderHeight(const ListMetrics& metrics);

struct LayoutInput {
    DWORD mode = kViewDetails;
    RECT client{};
    int count = 0;
    int headerHeight = 0; // 0 without a header
    int columnTotal = 0;  // details: the columns' widths added up
    int border = 1;       // B, for the horizontal drag limits
};

struct ListLayout {
    DWORD mode = kViewDetails;
    RECT view{};           // the client area below the header
    int headerHeight = 0;
    int cellWidth = 1;     // never 0: positions are divided by it
    int cellHeight = 1;
    int columnsPerRow = 1; // at least 1
    int rowsPerPage = 1;   // whole rows that fit the view, at least 1
    int rows = 0;          // ceil(count / columnsPerRow)
    int count = 0;
    int contentWidth = 0;
    int contentHeight = 0;
    int maxX = 0;          // the largest scroll positions at which the content still fills the view
    int maxY = 0;
    RECT dragLimits{};     // the positions a drag may reach

    int ViewWidth() const { return view.right - view.left; }
    int ViewHeight() const { return view.bottom - view.top; }
    bool Flows() const { return columnsPerRow > 1 || (mode != kViewDetails && mode != kViewTiles); }
};

ListLayout ComputeLayout(const LayoutInput& input, const CellTemplate& cell);

} // namespace shell
