// The progress window's banner picture.
#include "ProgressBanner.h"
#include "Images.h"
#include "Language.h"
#include "ShellResources.h"
#include "imaging/Imaging.h"
#include "module/Module.h"

namespace shell {
namespace {

// The height at factor 1; it grows with the same factor as the width.
constexpr int kBannerHeight = 45;

// A device context for drawing into memory, released with its selection undone.
class MemoryDc {
public:
    // CreateCompatibleDC can fail and give null; the destructor then skips DeleteDC.
    explicit MemoryDc(HDC reference) : m_dc(CreateCompatibleDC(reference)) {}
    ~MemoryDc() {
        if (m_old) SelectObject(m_dc, m_old);
        if (m_dc) DeleteDC(m_dc);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC Get() const { return m_dc; }
    // Only the first displaced object is kept, so the destructor restores the original selection
    // however often Select was called, before the DC is deleted.
    void Select(HGDIOBJ object) {
        HGDIOBJ previous = SelectObject(m_dc, object);
        if (!m_old) m_old = previous;
    }

private:
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

class ScreenDc {
public:
    // The whole screen's DC, used as the reference for compatible DCs and bitmaps, and released on
    // destruction.
    ScreenDc() : m_dc(GetDC(nullptr)) {}
    ~ScreenDc() { ReleaseDC(nullptr, m_dc); }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
};

} // namespace

SIZE BannerBox(int screenWidth) {
    // For example, 640 gives base 320 and factor 2, so 640 x 90; 480 gives base 240 and factor 2,
    // so 480 x 90; 200, 0 or a negative width give 240 x 45.
    const int base = screenWidth > 0 && screenWidth % 320 == 0 ? 320 : 240;
    const int factor = screenWidth / base > 1 ? screenWidth / base : 1;
    return SIZE{base * factor, kBannerHeight * factor};
}

std::wstring BannerPicture::OwnFolder() { return platform::ModuleFolder(common::OwnInstance()); }

BannerPicture BannerPicture::Load(const std::wstring& folder) {
    BannerPicture banner;
    int width = 0, height = 0;
    if (!folder.empty()) {
        std::wstring file = folder;
        // A separator is added only when the folder lacks one.
        if (file.back() != L'\\') file += L'\\';
        file += kBannerFileName;
        banner.m_picture.Reset(common::LoadImageFile(file.c_str(), &width, &height));
    }
    // The resource is used when no folder was given, or when the file was missing or could not be
    // decoded.
    if (!banner.m_picture)
        banner.m_picture.Reset(
            common::LoadPngResource(IDB_PROGRESS_BANNER, L"PNG", common::OwnInstance(), &width, &height));
    if (banner.m_picture) {
        // The size is set only with a picture; otherwise it stays 0 x 0.
        banner.m_size = SIZE{width, height};
        // Stretching mixes neighbouring pixels and knows nothing of transparency: give the see-through
        // parts the dialog's colour first.
        platform::FlattenAlpha(banner.m_picture.Get(), GetSysColor(COLOR_BTNFACE));
    }
    return banner;
}

BitmapOwner BannerPicture::ScaledTo(SIZE box) const {
    // An empty picture, or a box less than one pixel high or wide, gives a null bitmap.
    if (!m_picture || box.cx < 1 || box.cy < 1) return {};
    ScreenDc screen;
    // Made compatible with the screen rather than with a memory DC, whose initial bitmap is
    // monochrome.
    BitmapOwner scaled(CreateCompatibleBitmap(screen.Get(), box.cx, box.cy));
    if (!scaled) return {};
    MemoryDc source(screen.Get()), target(screen.Get());
    source.Select(m_picture.Get());
    target.Select(scaled.Get());
    SetStretchBltMode(target.Get(), HALFTONE);
    // The brush origin is reset after HALFTONE is chosen, as GDI requires for that mode.
    SetBrushOrgEx(target.Get(), 0, 0, nullptr);
    StretchBlt(target.Get(), 0, 0, box.cx, box.cy, source.Get(), 0, 0, m_size.cx, m_size.cy, SRCCOPY);
    // The DCs are destroyed after the return value is built, deselecting `scaled`, so the bitmap
    // handed out is not left selected anywhere.
    return scaled;
}

} // namespace shell
