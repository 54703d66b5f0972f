// Thumbnail arithmetic.
#include "ThumbnailScaling.h"

#include <algorithm>
#include <vector>
#include <cmath>
#include <string.h>

namespace shell {

// No plan for a picture or cell without area, which also keeps the divisions below away from zero.
std::optional<ThumbPlan> PlanThumbnail(int width, int height, int cellWidth, int cellHeight, bool fit) {
    if (width <= 0 || height <= 0 || cellWidth <= 0 || cellHeight <= 0) return std::nullopt;
    ThumbPlan plan;
    plan.usedWidth = width;
    plan.usedHeight = height;
    // Fits on both axes: step stays 65536 and x0, y0 stay 0, so ScalePixels16 copies rows as they
    // are.
    if (width <= cellWidth && height <= cellHeight) {
        plan.unchanged = true;
        plan.width = width;
        plan.height = height;
        return plan;
    }
    // For 400x300 in a 100x100 cell, sx = 0.25 and sy = 0.333; fit takes 0.25 and gives 100x75.
    const double sx = static_cast<double>(cellWidth) / width;
    const double sy = static_cast<double>(cellHeight) / height;
    double scale;
    if (fit) {
        scale = std::min(sx, sy);
    } else if (sx > sy) {
        // Wider than the cell's shape: full width, the middle rows.
        scale = std::min(sx, 1.0);
        // For 200x800 in 100x100: scale 0.5, rows 200, y0 300, result 100x100. The cap at 1 keeps
        // a 50x400 picture 50 wide over its 100 middle rows.
        const int64_t rows = static_cast<int64_t>(cellHeight / scale);
        if (rows < height) plan.usedHeight = static_cast<int>(rows), plan.y0 = static_cast<int>((height - rows) / 2);
    } else {
        scale = std::min(sy, 1.0);
        const int64_t columns = static_cast<int64_t>(cellWidth / scale);
        if (columns < width) plan.usedWidth = static_cast<int>(columns), plan.x0 = static_cast<int>((width - columns) / 2);
    }
    // 16.16 fixed point; a scale under 1/65536 truncates to 0 and is refused.
    const int64_t fixed = static_cast<int64_t>(scale * 65536);
    if (fixed <= 0) return std::nullopt;
    // Adding 0x7FFF before the shift rounds to nearest: (16384 * 300 + 32767) >> 16 = 75.
    plan.width = static_cast<int>((fixed * plan.usedWidth + 0x7FFF) >> 16);
    plan.height = static_cast<int>((fixed * plan.usedHeight + 0x7FFF) >> 16);
    plan.step = static_cast<uint32_t>(std::min<double>(65536.0 / scale, 0xFFFFFFFFu));
    // Rounding can still give 0: 100000x1 fitted to 100x100 has fixed 65 and height (65 + 32767)
    // >> 16 = 0.
    if (plan.width <= 0 || plan.height <= 0) return std::nullopt;
    return plan;
}

std::optional<SIZE> PlatformThumbnailSize(int width, int height, int cellWidth, int cellHeight, bool fit) {
    if (width <= 0 || height <= 0 || cellWidth <= 0 || cellHeight <= 0) return std::nullopt;
    const double sx = static_cast<double>(cellWidth) / width;
    const double sy = static_cast<double>(cellHeight) / height;
    // Fill's larger ratio is not capped, so 400x300 into 100x100 gives 133x100, wider than the
    // cell; DrawThumbnail then shows its middle.
    const double scale = fit ? std::min(sx, sy) : std::max(sx, sy);
    SIZE size{std::max<LONG>(1, std::lround(width * scale)), std::max<LONG>(1, std::lround(height * scale))};
    return size;
}

void ScalePixels16(const uint8_t* source, int sourceStride, const ThumbPlan& plan, uint8_t* target, int targetStride) {
    for (int j = 0; j < plan.height; ++j) {
        // Target row j reads source row y0 + (j * step >> 16); step 131072 sends row 3 to y0 + 6,
        // and the 64-bit product keeps large rows from wrapping.
        const int64_t row = plan.y0 + ((static_cast<int64_t>(j) * plan.step) >> 16);
        const auto* from = reinterpret_cast<const uint16_t*>(source + row * sourceStride);
        auto* to = reinterpret_cast<uint16_t*>(target + static_cast<int64_t>(j) * targetStride);
        if (plan.unchanged) {
            memcpy(to, from + plan.x0, static_cast<size_t>(plan.width) * 2);
            continue;
        }
        for (int i = 0; i < plan.width; ++i) to[i] = from[plan.x0 + ((static_cast<int64_t>(i) * plan.step) >> 16)];
    }
}

ThumbPlacement PlaceThumbnail(const RECT& cell, int width, int height) {
    ThumbPlacement placement;
    const int cellWidth = cell.right - cell.left, cellHeight = cell.bottom - cell.top;
    // A 133-wide bitmap in a 100-wide cell starts at source.x 16 at the cell's left; a 50-wide one
    // sits 25 in and starts at source.x 0.
    const int shownWidth = std::min(width, cellWidth), shownHeight = std::min(height, cellHeight);
    placement.target.left = cell.left + (cellWidth - shownWidth) / 2;
    placement.target.top = cell.top + (cellHeight - shownHeight) / 2;
    placement.target.right = placement.target.left + std::max(shownWidth, 0);
    placement.target.bottom = placement.target.top + std::max(shownHeight, 0);
    placement.source.x = (width - shownWidth) / 2;
    placement.source.y = (height - shownHeight) / 2;
    return placement;
}

void ShrinkBgraTo565(const uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride, uint8_t* target,
                     int width, int height, int targetStride) {
    // Refusing a target larger than the source means each target row and column covers at least
    // one source pixel.
    if (width <= 0 || height <= 0 || sourceWidth < width || sourceHeight < height) return;
    // Column spans once; rows are summed into one accumulator row per target row.
    std::vector<int> columnOf(static_cast<size_t>(sourceWidth));
    // For 400 source columns to 133, source columns 0 to 3 sum into target column 0 and column 4
    // into target column 1.
    for (int x = 0; x < sourceWidth; ++x)
        columnOf[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * width / sourceWidth);
    std::vector<uint32_t> sums(static_cast<size_t>(width) * 4);
    int sourceRow = 0;
    for (int y = 0; y < height; ++y) {
        // Target row y ends at source row (y + 1) * sourceHeight / height; sourceRow carries on
        // between target rows, so each source row is read once.
        const int lastRow = static_cast<int>(static_cast<int64_t>(y + 1) * sourceHeight / height);
        std::fill(sums.begin(), sums.end(), 0u);
        for (; sourceRow < lastRow; ++sourceRow) {
            const uint8_t* pixel = source + static_cast<ptrdiff_t>(sourceRow) * sourceStride;
            for (int x = 0; x < sourceWidth; ++x, pixel += 4) {
                uint32_t* sum = &sums[static_cast<size_t>(columnOf[static_cast<size_t>(x)]) * 4];
                sum[0] += pixel[0];
                sum[1] += pixel[1];
                sum[2] += pixel[2];
                ++sum[3];
            }
        }
        auto* out = reinterpret_cast<uint16_t*>(target + static_cast<ptrdiff_t>(y) * targetStride);
        for (int x = 0; x < width; ++x) {
            const uint32_t* sum = &sums[static_cast<size_t>(x) * 4];
            const uint32_t count = sum[3] ? sum[3] : 1;
            const uint32_t blue = sum[0] / count, green = sum[1] / count, red = sum[2] / count;
            // Keeps the high bits of the averaged blue, green and red (bytes 0, 1, 2; alpha is
            // ignored) as 5-6-5, the layout kMasks565 describes.
            out[x] = static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
        }
    }
}

} // namespace shell
