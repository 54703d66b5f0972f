// Thumbnail arithmetic: which part of a picture is used, the size it becomes, nearest-neighbour
// sampling, the platform's request size, and placement in a cell.
#include "thumbs/ThumbnailScaling.h"

#include <gtest/gtest.h>

#include <vector>

namespace shell {
namespace {

struct PlanCase {
    const char* name;
    int width, height;
    bool fit;
    int x0, y0, usedWidth, usedHeight, thumbWidth, thumbHeight;
};

TEST(Thumbnails, PlansFitFillAndPicturesThatAlreadyFit) {
    const PlanCase cases[] = {
        {"fit 1600x1200: the whole picture", 1600, 1200, true, 0, 0, 1600, 1200, 72, 54},
        {"fill 1600x1200: the middle 1053 columns", 1600, 1200, false, 273, 0, 1053, 1200, 72, 82},
        {"fill a tall picture: the middle rows", 300, 1200, false, 0, 429, 300, 341, 72, 82},
        {"a small picture stays as it is", 40, 30, false, 0, 0, 40, 30, 40, 30},
        {"fit 60000x40000 without overflow", 60000, 40000, true, 0, 0, 60000, 40000, 71, 48},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = PlanThumbnail(c.width, c.height, 72, 82, c.fit);
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->x0, c.x0);
        EXPECT_EQ(plan->y0, c.y0);
        EXPECT_EQ(plan->usedWidth, c.usedWidth);
        EXPECT_EQ(plan->usedHeight, c.usedHeight);
        EXPECT_EQ(plan->width, c.thumbWidth);
        EXPECT_EQ(plan->height, c.thumbHeight);
        // Every sample stays inside the used part.
        EXPECT_LT(plan->x0 + ((static_cast<int64_t>(plan->width - 1) * plan->step) >> 16), c.x0 + c.usedWidth);
        EXPECT_LT(plan->y0 + ((static_cast<int64_t>(plan->height - 1) * plan->step) >> 16), c.y0 + c.usedHeight);
    }
    // No size, no plan: nothing divides by zero.
    EXPECT_FALSE(PlanThumbnail(0, 10, 72, 82, true));
    EXPECT_FALSE(PlanThumbnail(10, 0, 72, 82, false));
    EXPECT_FALSE(PlanThumbnail(10, 10, 0, 82, true));
}

TEST(Thumbnails, ThePlatformIsAskedForTheScaledSize) {
    EXPECT_EQ(PlatformThumbnailSize(40, 30, 72, 82, false)->cx, 109); // fill enlarges
    EXPECT_EQ(PlatformThumbnailSize(40, 30, 72, 82, false)->cy, 82);
    EXPECT_EQ(PlatformThumbnailSize(1600, 1200, 72, 82, true)->cx, 72);
    EXPECT_EQ(PlatformThumbnailSize(1600, 1200, 72, 82, true)->cy, 54);
    EXPECT_FALSE(PlatformThumbnailSize(0, 0, 72, 82, true));
}

TEST(Thumbnails, SamplingTakesTheNearestSourcePixel) {
    // 8x4 pixels numbered by position; halved with the middle columns of a fill.
    std::vector<uint16_t> source(8 * 4);
    for (int i = 0; i < 32; ++i) source[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
    const auto plan = PlanThumbnail(8, 4, 2, 2, false);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->x0, 2);
    EXPECT_EQ(plan->usedWidth, 4);
    std::vector<uint16_t> target(plan->width * plan->height);
    ScalePixels16(reinterpret_cast<const uint8_t*>(source.data()), 16, *plan, reinterpret_cast<uint8_t*>(target.data()),
                  plan->width * 2);
    EXPECT_EQ(target, (std::vector<uint16_t>{2, 4, 18, 20}));
}

TEST(Thumbnails, PlacementCentresSmallPicturesAndShowsTheMiddleOfLargeOnes) {
    const ThumbPlacement small = PlaceThumbnail({10, 20, 82, 102}, 40, 30);
    EXPECT_EQ(small.target.left, 26);
    EXPECT_EQ(small.target.top, 46);
    EXPECT_EQ(small.target.right, 66);
    EXPECT_EQ(small.source.x, 0);
    const ThumbPlacement large = PlaceThumbnail({0, 0, 72, 82}, 109, 82);
    EXPECT_EQ(large.target.left, 0);
    EXPECT_EQ(large.target.right, 72);
    EXPECT_EQ(large.source.x, 18);
    EXPECT_EQ(large.source.y, 0);
}

TEST(Thumbnails, ShrinkingAveragesWhatEachPixelCovers) {
    // 4x4: the left half a black and white checkerboard, the right half pure blue; shrunk to 2x2 the
    // left becomes grey (no black or white survives), the right stays blue. Rows go bottom-up, as
    // the surfaces keep them.
    std::vector<uint32_t> source(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source[static_cast<size_t>(y * 4 + x)] = x >= 2 ? 0xFF0000FFu : ((x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    std::vector<uint16_t> target(4, 0xAAAA);
    ShrinkBgraTo565(reinterpret_cast<const uint8_t*>(source.data()), 4, 4, 16,
                    reinterpret_cast<uint8_t*>(target.data()) + 2 * 2, 2, 2, -2 * 2);
    const uint16_t grey = static_cast<uint16_t>((15 << 11) | (31 << 5) | 15); // 127 of 255 on each channel
    EXPECT_EQ(target, (std::vector<uint16_t>{grey, 0x001F, grey, 0x001F}));
}

} // namespace
} // namespace shell
