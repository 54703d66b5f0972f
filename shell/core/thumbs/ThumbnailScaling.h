// How a decoded picture becomes a thumbnail of a list cell: which part of it is used, at what scale,
// and where the result sits in the cell. Pure arithmetic, 64-bit throughout, so that a picture of any
// size neither wraps nor divides by zero.
#pragma once

#include <windows.h>

#include <optional>
#include <stdint.h>

namespace shell {

// The module's path: what part of the decoded picture to use and the size it scales to.
struct ThumbPlan {
    bool unchanged = false; // the picture fits the cell already and is used as it is
    int x0 = 0, y0 = 0;     // the first used column and row
    int usedWidth = 0, usedHeight = 0;
    int width = 0, height = 0; // the thumbnail's size
    uint32_t step = 65536;     // source pixels per thumbnail pixel, 16.16 fixed point
};

// Fit: the whole picture, scaled by the smaller of the two cell ratios. Fill: scaled by the larger
// one but never enlarged, the middle of the other axis cut to the cell. Nothing for a picture or cell
// without a size.
std::optional<ThumbPlan> PlanThumbnail(int width, int height, int cellWidth, int cellHeight, bool fit);

// The platform library's path: the size to ask the library for (fill has no limit at 1).
std::optional<SIZE> PlatformThumbnailSize(int width, int height, int cellWidth, int cellHeight, bool fit);

// Scales 16-bit pixels by nearest neighbour as `plan` says. `source` rows are `sourceStride` bytes
// apart (top-down); `target` rows `targetStride`.
void ScalePixels16(const uint8_t* source, int sourceStride, const ThumbPlan& plan, uint8_t* target, int targetStride);

// Shrinks 32-bit BGRA pixels (`sourceStride` bytes per row, top-down) to `width` x `height` 5-6-5
// pixels by averaging the source pixels each target pixel covers: one pass over the source, and no
// moiré on fine detail. The target is at most the source's size on each axis.
void ShrinkBgraTo565(const uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride, uint8_t* target,
                     int width, int height, int targetStride);

// Drawing a bitmap into a cell 1:1: the part of the bitmap shown and where it goes. A bitmap larger
// than the cell on an axis shows its middle there; a smaller one is centred.
struct ThumbPlacement {
    RECT target{};   // in the cell's coordinates
    POINT source{};  // the bitmap's pixel drawn at target's top-left
};
ThumbPlacement PlaceThumbnail(const RECT& cell, int width, int height);

} // namespace shell
