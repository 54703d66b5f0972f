// What a skinned scroll bar tells the touch list it belongs to: the command message (kMsgBarCommand,
// 0x802D) with a record of two integers and a word of region and label bits.
#pragma once

#include <windows.h>

#include <stdint.h>

namespace shell {

// The record wParam points to. Percent: (0, percent 0..100); an index strip's part: (first item, 0);
// the end of a touch: (0, 0).
struct BarRecord {
    int32_t first = 0;
    int32_t second = 0;
};

// Regions (lParam), combined with the strip's label bits and kLabelDescending. The word is sent
// sign-extended to LPARAM: read its low 32 bits.
constexpr uint32_t kRegionBefore = 0x1000000;   // before the bar's start (the mouse is captured)
constexpr uint32_t kRegionAfter = 0x2000000;    // at or beyond the track's end
constexpr uint32_t kRegionItem = 0x4000000;     // an index strip's part was chosen: record.first
constexpr uint32_t kRegionPercent = 0x40000000; // in between: record.second is the percentage
constexpr uint32_t kRegionMask = kRegionBefore | kRegionAfter | kRegionItem | kRegionPercent;
// Set by the horizontal bar, whose commands move the content sideways.
constexpr uint32_t kBarHorizontal = 0x10000000;
// lParam of the command that ends a touch on the bar.
constexpr LPARAM kBarTouchEnded = -1;

// Label types an index source reports (the low byte), and the sort direction.
constexpr uint32_t kLabelLetters = 1;
constexpr uint32_t kLabelDate = 2;
constexpr uint32_t kLabelSize = 4;
constexpr uint32_t kLabelNone = 8;
constexpr uint32_t kLabelDescending = 0x80000000;

// Bar window messages beyond the scroll-bar ones (SBM_SETSCROLLINFO, SBM_GETSCROLLINFO).
// lParam: IndexLabelSource* (null: no strip). The bar reads the label type now, keeps, replaces or
// drops its strip, builds it and repaints. The source must stay valid while the bar has a strip.
constexpr UINT kBarSetIndexSource = WM_USER + 0x2D0;

} // namespace shell
