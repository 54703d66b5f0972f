// The two group operations dialogs lay themselves out with, as arithmetic on rectangles. A group is
// a list of controls handled through the bounding box of their rectangles (screen coordinates),
// against the dialog's rectangle whose bottom stops above the soft-key bar.
#pragma once

#include <windows.h>
#include <vector>

namespace common {

// Vertical modes (mode & 0x0F) and horizontal modes (mode & 0xF0).
constexpr UINT kTopAtDialogTop = 1, kBottomAtDialogBottom = 2, kCentreVertically = 3, kTopWithControl = 4,
               kBottomWithControl = 5;
constexpr UINT kLeftAtDialogLeft = 0x10, kRightAtDialogRight = 0x20, kCentreHorizontally = 0x30,
               kLeftWithControl = 0x40, kRightWithControl = 0x50;

RECT BoundingBox(const std::vector<RECT>& rects);

// How far MoveControls shifts the group. For the "with control" modes the distances are control
// ids and `anchorX` / `anchorY` are those controls' rectangles.
POINT GroupOffset(const RECT& box, const RECT& dialog, UINT mode, int dx, int dy, const RECT* anchorX,
                  const RECT* anchorY);

// New rectangles after StretchControls: the group's top (1) or bottom (2) edge goes to the dialog's
// top + dy or bottom - dy, its left (0x10) or right (0x20) edge to the dialog's left + dx or
// right - dx; every control grows or shrinks by the same amount, shifting with a moved top or left.
std::vector<RECT> StretchedRects(const std::vector<RECT>& rects, const RECT& dialog, UINT mode, int dx, int dy);

} // namespace common
