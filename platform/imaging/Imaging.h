// Stand-in for the device's image decompression and image-file loading, over WIC.
#pragma once

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

namespace platform {

// Decodes an image (PNG, JPEG, BMP, GIF) into a top-down 32-bit DIB section, BGRA with straight
// alpha. Null when the data cannot be decoded. The caller deletes the bitmap.
HBITMAP DecodeImageFile(const wchar_t* hostPath, int* width, int* height);
HBITMAP DecodeImageBytes(const void* bytes, size_t length, int* width, int* height);

// Replaces every pixel whose alpha is below one half by `colour` and makes the rest opaque, so that
// a strip with transparency can go into a masked image list.
void FlattenAlpha(HBITMAP bitmap, COLORREF colour);

} // namespace platform
