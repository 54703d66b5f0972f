// The sizes every cell of the touch list and every part of its bars derive from: the border unit B
// (1 on standard screens, 2 on double-resolution ones), the small and large icon sizes, and the
// height of a line of the list's text.
#pragma once

#include <windows.h>

namespace shell {

struct ListMetrics {
    int border = 1;     // B
    int smallIcon = 16; // S
    int largeIcon = 32; // L
    int lineHeight = 13;
};

// B for this screen: the system border width, or the screen's density over 96 DPI when that is
// larger (a VGA device at 192 DPI draws its borders two pixels wide).
int BorderUnit();

// The system's sizes with the line height of `font` (null: the system font).
ListMetrics SystemListMetrics(HFONT font);

} // namespace shell
