// Fonts and screen metrics of the device.
#pragma once

#include <windows.h>

namespace common {

// A font from the system font's description: `points` times the border width high, bold on request,
// ClearType-compatible when asked and supported. The caller deletes it.
HFONT CreateAppFont(bool bold, int points, bool clearType);
// Screen width and height both at least 480.
bool IsHighResolution();
// Height of the soft-key bar (cached).
int GetMenuBarHeight();
bool SupportsClearType();
bool IsPlatform5OrLater();
// Forgets the cached answers (the screen or the settings changed).
void ResetMetricsCache();

} // namespace common
