// Images: decoding, image files, PNG resources and image lists made from PNG strips.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace common {

// Decodes an image held in memory at the screen's colour depth; null when it cannot be decoded.
HBITMAP DecodeImage(const void* bytes, size_t length, int* width, int* height);
// Loads an image file (device path).
HBITMAP LoadImageFile(const wchar_t* path, int* width, int* height);
// Decodes resource `id` of type `type` (default "PNG") of `instance` (default: the own module).
HBITMAP LoadPngResource(UINT id, const wchar_t* type, HINSTANCE instance, int* width, int* height);
// An image list of `width` x `height` images cut from a PNG strip resource; magenta is transparent.
HIMAGELIST LoadPngImageList(UINT id, int width, int height, int initial, HINSTANCE instance);

} // namespace common
