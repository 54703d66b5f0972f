// The caption on the device's title bar: its font and how a caption too wide for the bar is cut.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

// The title bar's font for a bar `barHeight` pixels high (bold, about half the bar's height).
HFONT CreateTitleFont(int barHeight);

// `caption` as it fits in `width` pixels of the font selected into `dc`. A path (a caption with a
// backslash) loses its beginning, not its end, so that the current folder's own name stays: whole
// leading folders give way to an ellipsis first ("…\Photos\Holiday"), then, when even the last name
// is too wide, its first characters. Other captions come back whole (the bar cuts them at the end).
std::wstring FitCaption(HDC dc, const std::wstring& caption, int width);

} // namespace platform
