// The screen as pixels: what tests, the gallery and the windowed host's scripted tour take pictures of.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <vector>

namespace testing_support {

struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // BGRA, top-down, opaque
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

// The whole screen as it is drawn now (everything pending is painted first).
Shot CaptureScreen();

} // namespace testing_support
