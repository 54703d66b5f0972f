// The device screen: its size comes from the (virtual) desktop, as on the device. Tests can set a
// device-sized screen for the calling process without a virtual desktop.
#pragma once

#include <windows.h>

namespace platform {

int ScreenWidth();
int ScreenHeight();
// Integer scale of the device's 240-pixel design (2 on a 480x640 screen); at least 1.
int ScreenScale();
// Width and height to report instead of the desktop's (0, 0 = the desktop again).
void SetScreenOverride(int width, int height);

} // namespace platform
