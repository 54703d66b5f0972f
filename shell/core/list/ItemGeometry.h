// Where an item and its parts are on the screen for a layout and scroll position, and which item is
// under a point. Pure arithmetic; client coordinates throughout.
#pragma once

#include "ListLayout.h"

#include <windows.h>

namespace shell {

// The part wanted from LVM_GETITEMRECT (the rectangle's left field on the way in).
constexpr int kPartWhole = 0;
constexpr int kPartIcon = 1;
constexpr int kPartLabel = 2;
constexpr int kPartInset = 3; // the whole cell inset by 3B
constexpr int kPartCheckBox = 4;

struct ItemParts {
    RECT cell{};
    RECT check{}; // empty outside check mode
    RECT icon{};
    RECT label{};   // the name (details: within the first column)
    RECT details{}; // tiles: the second line; empty in other modes
};

// The cell of item `index` (which need not exist) at scroll position `scroll`.
RECT ItemCell(const ListLayout& layout, int index, POINT scroll);
ItemParts ItemPartsOf(const ListLayout& layout, const ListMetrics& metrics, bool checkMode, int firstColumnWidth,
                      int index, POINT scroll);
// One part by its LVM_GETITEMRECT code; an empty rectangle for an unknown code.
RECT ItemPart(const ItemParts& parts, int part, int border);

// The item under `point`, or -1 (outside the view, past the last item, or beside the last cell of
// a row).
int ItemAt(const ListLayout& layout, POINT point, POINT scroll);

// The items whose cells meet `area` (client coordinates): [first, last], or first > last for none.
struct ItemRange {
    int first = 0;
    int last = -1;
};
ItemRange ItemsIn(const ListLayout& layout, const RECT& area, POINT scroll);

// The first item of the row at the top of the view.
int TopItem(const ListLayout& layout, POINT scroll);
// The scroll position that shows item `index` whole with the least movement.
POINT ScrollToShow(const ListLayout& layout, int index, POINT scroll);
// The scroll position clamped to 0 .. maxX and 0 .. maxY.
POINT ClampScroll(const ListLayout& layout, POINT scroll);

} // namespace shell
