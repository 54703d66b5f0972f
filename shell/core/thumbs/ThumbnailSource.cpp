// Making and drawing thumbnails.
#include "ThumbnailSource.h"
#include "BufferedFileStream.h"

#include "ImageFormatRegistry.h"
#include "ThumbnailScaling.h"
#include "device/Device.h"
#include "imaging/Imaging.h"
#include "list/GdiObjects.h"

#include <stdlib.h>
#include <string.h>

namespace shell {

namespace {

// Red, green and blue bit masks of every 16-bit surface made here; ShrinkBgraTo565 packs pixels to
// the same layout.
const uint32_t kMasks565[3] = {0xF800, 0x07E0, 0x001F};
// The extensions the platform decoder is used for, and the whole thumbnail list when no module is
// bound.
const wchar_t* const kJpegExtensions[] = {L"jpg", L"jpe", L"jpeg"};

const wchar_t* ExtensionOf(const wchar_t* name) {
    const wchar_t* dot = wcsrchr(name, L'.');
    // A dot followed by a separator belongs to a folder, so "a.b\c" has no extension; "name."
    // yields an empty one that matches nothing.
    return dot && !wcspbrk(dot, L"\\/") ? dot + 1 : nullptr;
}

bool IsJpeg(const wchar_t* name) {
    const wchar_t* extension = ExtensionOf(name);
    if (!extension) return false;
    for (const wchar_t* jpeg : kJpegExtensions)
        if (_wcsicmp(extension, jpeg) == 0) return true;
    return false;
}

void FreeSurface(BitmapSurface* surface) {
    // A zeroed surface has no owner, so freeing twice or freeing a failed result does nothing.
    if (!surface->owner) return;
    ImageLock lock;
    surface->owner->FreeBitmap(surface);
    memset(surface, 0, sizeof(*surface));
}

bool NewSurface(MemoryManager* memory, int width, int height, bool gdi, BitmapSurface* out) {
    ImageLock lock;
    // The last argument is 1 only for FromPicture, which needs out->bitmap to select into a DC.
    return memory->CreateBitmap(out, width, height, 16, kMasks565, 3, gdi ? 1 : 0) != 0;
}

const uint8_t* TopRow(const BitmapSurface& surface) { return surface.pixels + surface.topRowOffset; }

} // namespace

SIZE SurfaceSize(const BitmapSurface& bitmap) {
    if (!bitmap.description) return {0, 0};
    const BITMAPINFOHEADER& header = bitmap.description->bmiHeader;
    // A negative biHeight marks a top-down picture, so its absolute value is the height.
    return {header.biWidth, labs(header.biHeight)};
}

ThumbnailSource::ThumbnailSource(MemoryManager* memory) : m_memory(memory) {}

ThumbnailSource::~ThumbnailSource() {
    Cancel();
    // Unbind only when a binding was kept; Prepare undoes a failed Bind itself.
    if (m_bound) ImageFormatRegistry::Instance().Unbind(m_memory);
}

bool ThumbnailSource::Prepare(int cellWidth, int cellHeight) {
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    if (!m_memory) return false;
    // Later calls reuse a kept binding and change only the cell size; a failed Bind is undone at
    // once and retried on the next call.
    if (!m_bound && !ImageFormatRegistry::ChooseModulePath().empty()) {
        m_bound = true;
        m_module = ImageFormatRegistry::Instance().Bind(m_memory);
        if (!m_module) {
            ImageFormatRegistry::Instance().Unbind(m_memory);
            m_bound = false;
        }
    }
    // Four is the longest extension listed, as Extensions promises.
    m_extensions = m_module ? TableExtensions(kImageFormats, 4)
                            : std::vector<std::wstring>(std::begin(kJpegExtensions), std::end(kJpegExtensions));
    return true;
}

bool ThumbnailSource::HasThumbnail(const wchar_t* name) const {
    const wchar_t* extension = name ? ExtensionOf(name) : nullptr;
    if (!extension) return false;
    for (const std::wstring& known : m_extensions)
        if (_wcsicmp(known.c_str(), extension) == 0) return true;
    return false;
}

bool ThumbnailSource::Make(const wchar_t* path, bool fit, BitmapSurface* out) {
    if (!path || !out || !m_memory || m_cellWidth <= 0 || m_cellHeight <= 0) return false;
    // out is zeroed before any later return, so a failure leaves nothing for FreeSurface to free.
    memset(out, 0, sizeof(*out));
    if (m_cancel) return false;
    if (m_module) {
        bool noDecoder = false;
        // Only kImageNoDecoder lets a JPEG fall through to the platform; any other module failure,
        // or a cancel, is final.
        if (MakeWithModule(path, nullptr, fit, out, &noDecoder)) return true;
        // A module that cannot be loaded leaves JPEG files to the platform.
        if (!noDecoder || !IsJpeg(path)) return false;
    }
    return IsJpeg(path) && MakeWithPlatform(path, fit, out);
}

bool ThumbnailSource::MakeFromBytes(const wchar_t* name, std::string bytes, bool fit, BitmapSurface* out) {
    if (!name || !out || bytes.empty() || !m_memory || m_cellWidth <= 0 || m_cellHeight <= 0) return false;
    memset(out, 0, sizeof(*out));
    if (m_cancel) return false;
    if (m_module) {
        // The module reads bytes through a stream that is released once the decode ends.
        ShellStream* stream = OpenMemoryStream(bytes);
        if (!stream) return false;
        bool noDecoder = false;
        const bool made = MakeWithModule(name, stream, fit, out, &noDecoder);
        stream->Release();
        if (made) return true;
        if (!noDecoder || !IsJpeg(name)) return false;
    }
    if (!IsJpeg(name)) return false;
    int width = 0, height = 0;
    // The platform path decodes the bytes directly, with no device path to map.
    UniqueBitmap picture(platform::DecodeImageBytes(bytes.data(), bytes.size(), &width, &height));
    return picture && !m_cancel && FromPicture(picture.Get(), width, height, fit, out);
}

bool ThumbnailSource::MakeWithModule(const wchar_t* path, ShellStream* stream, bool fit, BitmapSurface* out,
                                     bool* noDecoder) {
    ImageDecodeOptions options{};
    options.size = sizeof(options);
    options.flags = fit ? kDecodeFit : kDecodeFill;
    options.maxWidth = -m_cellWidth;
    options.maxHeight = -m_cellHeight;
    options.memory = m_memory;
    options.background = 0xFFFFFF;
    BitmapSurface decoded{};
    uint32_t result;
    {
        // CancelScope points ImageCancelCheck on this thread at this view's flag only for the
        // decode, then restores the previous flag.
        CancelScope scope(&m_cancel);
        result = stream ? ImageFormatRegistry::Instance().DecodeStream(path, stream, &decoded, options)
                        : ImageFormatRegistry::Instance().Decode(path, &decoded, options);
    }
    *noDecoder = result == kImageNoDecoder;
    // noDecoder is set before this check so the caller sees it on every failure; a cancel arriving
    // after a good decode still discards the picture.
    if (result != 0 || m_cancel) {
        FreeSurface(&decoded);
        return false;
    }
    const SIZE size = SurfaceSize(decoded);
    const auto plan = PlanThumbnail(size.cx, size.cy, m_cellWidth, m_cellHeight, fit);
    if (!plan) {
        FreeSurface(&decoded);
        return false;
    }
    // The decoded surface itself becomes the result, whatever its bit depth, and is not freed
    // here.
    if (plan->unchanged) {
        *out = decoded;
        return true;
    }
    // Only 16-bit pictures are scaled; the crop is planned before anything is allocated.
    if (decoded.description->bmiHeader.biBitCount != 16 || !NewSurface(m_memory, plan->width, plan->height, false, out)) {
        FreeSurface(&decoded);
        return false;
    }
    // Writes through TopRow of the new surface, so rows are filled top-down with the surface's
    // rowStep.
    ScalePixels16(TopRow(decoded), decoded.rowStep, *plan, const_cast<uint8_t*>(TopRow(*out)), out->rowStep);
    FreeSurface(&decoded);
    return true;
}

bool ThumbnailSource::MakeWithPlatform(const wchar_t* path, bool fit, BitmapSurface* out) {
    std::wstring host;
    // Only a path the platform can map to a host file reaches its decoder.
    if (!platform::MapDevicePath(path, &host)) return false;
    int width = 0, height = 0;
    UniqueBitmap picture(platform::DecodeImageFile(host.c_str(), &width, &height));
    return picture && !m_cancel && FromPicture(picture.Get(), width, height, fit, out);
}

bool ThumbnailSource::FromPicture(HBITMAP picture, int width, int height, bool fit, BitmapSurface* out) {
    // In fill mode the size may exceed the cell; the surface gets a GDI bitmap for the StretchBlt
    // below.
    const auto size = PlatformThumbnailSize(width, height, m_cellWidth, m_cellHeight, fit);
    if (!size || !NewSurface(m_memory, size->cx, size->cy, true, out)) return false;
    // A picture larger than its thumbnail, as a camera's is: averaged straight into the surface.
    DIBSECTION section{};
    // The shortcut needs a shrink on both axes and a 32-bit top-down DIB section with bits, the
    // layout ShrinkBgraTo565 reads, as for a 4000x3000 picture fitted to 160x120.
    if (size->cx <= width && size->cy <= height && GetObjectW(picture, sizeof(section), &section) == sizeof(section) &&
        section.dsBm.bmBitsPixel == 32 && section.dsBm.bmBits && section.dsBmih.biHeight < 0 && out->pixels) {
        // Finishes pending GDI work on the picture before its bits are read directly.
        GdiFlush();
        ShrinkBgraTo565(static_cast<const uint8_t*>(section.dsBm.bmBits), width, height, section.dsBm.bmWidthBytes,
                        out->pixels + out->topRowOffset, size->cx, size->cy, out->rowStep);
        return true;
    }
    bool drawn = false;
    {
        HDC screen = GetDC(nullptr);
        UniqueMemoryDc from(CreateCompatibleDC(screen)), to(CreateCompatibleDC(screen));
        if (screen) ReleaseDC(nullptr, screen);
        if (from && to) {
            SelectedObject source(from.Get(), picture);
            SelectedObject target(to.Get(), out->bitmap);
            // HALFTONE averages source pixels when shrinking and needs the brush origin set after
            // it.
            SetStretchBltMode(to.Get(), HALFTONE);
            SetBrushOrgEx(to.Get(), 0, 0, nullptr);
            drawn = StretchBlt(to.Get(), 0, 0, size->cx, size->cy, from.Get(), 0, 0, width, height, SRCCOPY) != 0;
            // Flushes so the surface's pixels hold the result before the DCs let go of the
            // bitmaps.
            GdiFlush();
        }
    }
    // A failed draw frees the new surface, so out is empty again.
    if (!drawn) FreeSurface(out);
    return drawn;
}

void DrawThumbnail(HDC dc, const RECT& cell, const BitmapSurface& bitmap) {
    const SIZE size = SurfaceSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0) return;
    const ThumbPlacement place = PlaceThumbnail(cell, size.cx, size.cy);
    const int width = place.target.right - place.target.left, height = place.target.bottom - place.target.top;
    if (width <= 0 || height <= 0) return;
    // A surface with a GDI bitmap is copied with BitBlt; no bitmap, or a handle of -1, takes the
    // plain-memory path.
    if (bitmap.bitmap && bitmap.bitmap != reinterpret_cast<HBITMAP>(static_cast<intptr_t>(-1))) {
        UniqueMemoryDc source(CreateCompatibleDC(dc));
        if (!source) return;
        SelectedObject selected(source.Get(), bitmap.bitmap);
        BitBlt(dc, place.target.left, place.target.top, width, height, source.Get(), place.source.x, place.source.y,
               SRCCOPY);
        return;
    }
    // Plain memory: rows of a bottom-up picture count from its last row.
    const bool bottomUp = bitmap.description->bmiHeader.biHeight > 0;
    // For a 133-row bottom-up picture showing 100 rows from source.y 16, StretchDIBits starts 133
    // - 16 - 100 = 17 rows from the bottom.
    const int sourceY = bottomUp ? size.cy - place.source.y - height : place.source.y;
    StretchDIBits(dc, place.target.left, place.target.top, width, height, place.source.x, sourceY, width, height,
                  bitmap.pixels, bitmap.description, DIB_RGB_COLORS, SRCCOPY);
}

} // namespace shell
