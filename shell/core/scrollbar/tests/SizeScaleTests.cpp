// The size strip's scale (64-bit past 3 GiB) and the bubble's size labels.
#include "scrollbar/SizeScale.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// 64-bit constants, so products such as 4 × kGiB (2^32) do not overflow.
constexpr uint64_t kKiB = 1024, kMiB = kKiB * kKiB, kGiB = kMiB * kKiB;

// The unit follows the larger of the two sizes, in either order. The top is (largest / unit + 1) ×
// unit: 5000 / 1024 = 4 gives 5 KiB, and 0xE0000000 (3.5 GiB) gives 3 + 1 = 4 GiB.
TEST(TouchListSizes, TheScaleTopsTheLargestSizeByAWholeUnit) {
    struct Case {
        uint32_t first, last;
        uint64_t unit, top;
    } cases[] = {
        {100, 900, kKiB, 2 * kKiB},            // below 1024 counts as 1024
        {0, 5000, kKiB, 5 * kKiB},             // 5000 / 1024 = 4, plus one
        {0xFFFFF, 0, kKiB, 1024 * kKiB},       // not above 0xFFFFF
        {0x100000, 0, kMiB, 2 * kMiB},
        {0x3FFFFFFF, 1, kMiB, 1024 * kMiB},
        {0x40000000, 1, kGiB, 2 * kGiB},
        {0xE0000000, 7, kGiB, 4 * kGiB},        // 3.5 GiB: the top needs 33 bits
        {0, 0xFFFFFFFF, kGiB, 4 * kGiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.last);
        const SizeScale scale = ComputeSizeScale(c.first, c.last);
        EXPECT_EQ(scale.unit, c.unit);
        EXPECT_EQ(scale.top, c.top);
    }
}

// Up to 1024 the label stays in the smaller unit. Above that, exactly ten units or less keep one
// decimal (10 KiB shows "10.0") and more show whole numbers ("10" for 10 KiB + 1); gigabytes are
// always whole.
TEST(TouchListSizes, LabelsChooseTheirUnitAndPrecision) {
    struct Case {
        uint64_t size;
        const wchar_t* label;
    } cases[] = {
        {0, L"0\nB"},
        {1024, L"1024\nB"},
        {1025, L"1.0\nKB"},
        {10 * kKiB, L"10.0\nKB"},
        {10 * kKiB + 1, L"10\nKB"},
        {kMiB, L"1024\nKB"},
        {1572864, L"1.5\nMB"},
        {10 * kMiB, L"10.0\nMB"},
        {20 * kMiB + 5, L"20\nMB"},
        {kGiB, L"1024\nMB"},
        {3 * kGiB + 1, L"3\nGB"},
        {5 * kGiB, L"5\nGB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(SizeLabel(c.size), c.label);
    }
}

} // namespace
} // namespace shell
