// PNG and JPEG files written through WIC, for tests, benches and the gallery.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

namespace testing_support {

// Writes a PNG of 32-bit BGRA pixels (row-major, top-down) to a host path.
bool WritePng(const std::wstring& hostPath, int width, int height, const std::vector<uint32_t>& pixels);
// The same as a JPEG file (the alpha is dropped).
bool WriteJpeg(const std::wstring& hostPath, int width, int height, const std::vector<uint32_t>& pixels);

} // namespace testing_support
