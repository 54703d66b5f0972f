// Screen metrics with a test override.
#include "screen/Screen.h"

namespace platform {
namespace {
// Zero means no override, so the system metric is used.
int g_width = 0;
int g_height = 0;
} // namespace

int ScreenWidth() { return g_width ? g_width : GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return g_height ? g_height : GetSystemMetrics(SM_CYSCREEN); }

int ScreenScale() {
    const int shorter = ScreenWidth() < ScreenHeight() ? ScreenWidth() : ScreenHeight();
    // For example, 480x640 gives shorter = 480 and 480 / 240 = 2, and 720 gives 3. Anything under
    // 480 gives 1.
    return shorter >= 480 ? shorter / 240 : 1;
}

void SetScreenOverride(int width, int height) {
    g_width = width;
    g_height = height;
}

} // namespace platform
