// The picture at the top of the progress window. It comes from the file Progress.png in the
// library's folder, so that a device maker can brand it, or else from the library's own picture.
// It fills a box of 240 x 45 pixels (320 x 45 on screens whose width is a multiple of 320) times the
// integer factor that makes the box as wide as the screen allows.
#pragma once

#include <windows.h>
#include "handles/UniqueHandle.h"

#include <string>

namespace shell {

struct BitmapTraits {
    using Handle = HBITMAP;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle bitmap) noexcept { DeleteObject(bitmap); }
};
using BitmapOwner = platform::UniqueHandle<BitmapTraits>;

constexpr wchar_t kBannerFileName[] = L"Progress.png";

// The banner's box on a screen `screenWidth` pixels wide.
SIZE BannerBox(int screenWidth);

class BannerPicture {
public:
    // Progress.png in `folder` (a host path), or the own module's PNG resource when that file is
    // missing or cannot be decoded. Empty when neither can be had.
    static BannerPicture Load(const std::wstring& folder);
    // The folder of the own module (the shell library, or the test program it is linked into).
    static std::wstring OwnFolder();

    bool Empty() const { return !m_picture; }
    SIZE Size() const { return m_size; }
    // The picture stretched to `box` (smoothly), as a bitmap for the screen; null when empty.
    BitmapOwner ScaledTo(SIZE box) const;

private:
    BitmapOwner m_picture;
    SIZE m_size{0, 0};
};

} // namespace shell
