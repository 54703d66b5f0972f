// Screenshots for GUI tests and the gallery: the screen as pixels, and shots written where the
// gallery run asks for them.
//
// The gallery runs each GUI test program on device-sized desktops (scripts/gallery.sh) with
// VSHELL_GALLERY_DIR naming the folder for the pictures and VSHELL_GALLERY_TAG naming the run
// (for example "240x320-zh"); outside such a run GalleryShot does nothing.
#pragma once

#include "ScreenCapture.h"

#include <string>

namespace testing_support {

// Writes the screen to <gallery>/<name>-<tag>.png when the gallery asked for pictures; true when it
// did not ask or the picture was written.
bool GalleryShot(const std::wstring& name);

// The run's tag ("" outside the gallery).
std::wstring GalleryTag();

} // namespace testing_support
