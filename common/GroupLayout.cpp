// Group layout arithmetic.
#include "GroupLayout.h"

namespace common {

RECT BoundingBox(const std::vector<RECT>& rects) {
    // An empty list gives an all-zero rectangle.
    if (rects.empty()) return RECT{};
    // Starting from the first rectangle rather than an empty one keeps the union from including
    // the origin.
    RECT box = rects.front();
    for (const RECT& rect : rects) UnionRect(&box, &box, &rect);
    return box;
}

POINT GroupOffset(const RECT& box, const RECT& dialog, UINT mode, int dx, int dy, const RECT* anchorX,
                  const RECT* anchorY) {
    POINT offset{0, 0};
    // The low nibble picks the vertical mode and the high nibble the horizontal one; 0 or an
    // unknown value leaves that axis at 0. Example: dialog top 26, dy 4, box top 50 give offset.y
    // = 26 + 4 - 50 = -20.
    switch (mode & 0x0F) {
    case kTopAtDialogTop:
        offset.y = dialog.top + dy - box.top;
        break;
    case kBottomAtDialogBottom:
        offset.y = dialog.bottom - dy - box.bottom;
        break;
    case kCentreVertically:
        // Integer halving can leave the group a pixel off true centre.
        offset.y = (dialog.top + dialog.bottom) / 2 - (box.top + box.bottom) / 2;
        break;
    case kTopWithControl:
        // Without an anchor rectangle the axis stays unmoved.
        if (anchorY) offset.y = anchorY->top - box.top;
        break;
    case kBottomWithControl:
        if (anchorY) offset.y = anchorY->bottom - box.bottom;
        break;
    }
    switch (mode & 0xF0) {
    case kLeftAtDialogLeft:
        offset.x = dialog.left + dx - box.left;
        break;
    case kRightAtDialogRight:
        offset.x = dialog.right - dx - box.right;
        break;
    case kCentreHorizontally:
        offset.x = (dialog.left + dialog.right) / 2 - (box.left + box.right) / 2;
        break;
    case kLeftWithControl:
        if (anchorX) offset.x = anchorX->left - box.left;
        break;
    case kRightWithControl:
        if (anchorX) offset.x = anchorX->right - box.right;
        break;
    }
    return offset;
}

std::vector<RECT> StretchedRects(const std::vector<RECT>& rects, const RECT& dialog, UINT mode, int dx, int dy) {
    const RECT box = BoundingBox(rects);
    // Only modes 1, 2, 0x10 and 0x20 set an edge; any other mode returns the rectangles unchanged.
    int top = 0, bottom = 0, left = 0, right = 0; // how far each edge of every control moves
    switch (mode & 0x0F) {
    case kTopAtDialogTop:
        top = dialog.top + dy - box.top;
        break;
    case kBottomAtDialogBottom:
        // Example: dialog bottom 294, dy 0, box bottom 200 give bottom = 94, so every control's
        // bottom edge moves down 94 and each becomes 94 taller.
        bottom = dialog.bottom - dy - box.bottom;
        break;
    }
    switch (mode & 0xF0) {
    case kLeftAtDialogLeft:
        left = dialog.left + dx - box.left;
        break;
    case kRightAtDialogRight:
        right = dialog.right - dx - box.right;
        break;
    }
    std::vector<RECT> result = rects;
    for (RECT& rect : result) {
        rect.top += top;
        rect.bottom += bottom;
        rect.left += left;
        rect.right += right;
    }
    return result;
}

} // namespace common
