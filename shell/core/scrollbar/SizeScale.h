// The size strip's scale and the bubble's size label. Sizes are 32-bit, but the scale's top can
// pass 4 GiB: the arithmetic is 64-bit.
#pragma once

#include <stdint.h>
#include <string>

namespace shell {

struct SizeScale {
    uint64_t unit = 1024; // 1 KiB, 1 MiB or 1 GiB
    uint64_t top = 2048;  // unit × (largest / unit + 1)
};

// From the larger of the first and last items' sizes: the unit is 1 GiB above 0x3FFFFFFF, 1 MiB
// above 0xFFFFF, else 1 KiB (sizes below 1024 count as 1024).
SizeScale ComputeSizeScale(uint32_t firstSize, uint32_t lastSize);

// "%d\nGB" above 1 GiB, "%d\nMB" above 10 MiB, "%.1f\nMB" above 1 MiB, "%d\nKB" above 10 KiB,
// "%d\nB" up to 1024 bytes, else "%.1f\nKB" (from the string table).
std::wstring SizeLabel(uint64_t size);

} // namespace shell
