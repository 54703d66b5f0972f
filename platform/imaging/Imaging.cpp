// Image decoding through WIC.
#include "imaging/Imaging.h"
#include "handles/Ref.h"

#include <objbase.h>
#include <wincodec.h>

namespace platform {
namespace {

// Keeps COM initialised on this thread for the duration of a call when the caller has not.
struct ComScope {
    // The result is kept so that only a successful initialisation is balanced. This includes
    // S_FALSE on a thread that already has COM. A thread in another apartment gets a failure here,
    // so it is neither uninitialised nor stopped from going on.
    HRESULT result;
    ComScope() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(result)) CoUninitialize();
    }
};

// Takes the decoder's first frame, converts it to 32-bit BGRA, and copies it into a new top-down
// DIB section. Any failure gives null, and the sizes are written only on success.
HBITMAP ToBitmap(IWICImagingFactory* factory, IWICBitmapDecoder* decoder, int* width, int* height) {
    Ref<IWICBitmapFrameDecode> frame;
    Ref<IWICFormatConverter> converter;
    // Only frame 0 is read, so an animated image gives its first frame.
    if (FAILED(decoder->GetFrame(0, frame.Put()))) return nullptr;
    if (FAILED(factory->CreateFormatConverter(converter.Put()))) return nullptr;
    if (FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return nullptr;
    UINT w = 0, h = 0;
    // Limiting each side to 0x7FFF keeps w * h * 4 within a UINT: 32767 * 32767 * 4 is about
    // 4.29e9, just under 2^32.
    if (FAILED(converter->GetSize(&w, &h)) || w == 0 || h == 0 || w > 0x7FFF || h > 0x7FFF) return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    // A negative height makes the DIB top-down, so the converter's first row lands at the start of
    // `pixels`.
    info.bmiHeader.biHeight = -static_cast<LONG>(h);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!bitmap) return nullptr;
    // 32-bit rows need no padding, so a stride of w * 4 is exactly the DIB's row size, and w * h *
    // 4 is its whole size.
    if (FAILED(converter->CopyPixels(nullptr, w * 4, w * h * 4, static_cast<BYTE*>(pixels)))) {
        // The caller never sees a bitmap whose pixels could not be filled, so it is deleted here.
        DeleteObject(bitmap);
        return nullptr;
    }
    if (width) *width = static_cast<int>(w);
    if (height) *height = static_cast<int>(h);
    return bitmap;
}

} // namespace

HBITMAP DecodeImageFile(const wchar_t* hostPath, int* width, int* height) {
    if (!hostPath) return nullptr;
    // The ComScope is declared before the Refs, so the Refs are destroyed first and release their
    // objects before CoUninitialize runs.
    ComScope com;
    Ref<IWICImagingFactory> factory;
    Ref<IWICBitmapDecoder> decoder;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                factory.PutVoid())))
        return nullptr;
    if (FAILED(factory->CreateDecoderFromFilename(hostPath, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  decoder.Put())))
        return nullptr;
    return ToBitmap(factory.Get(), decoder.Get(), width, height);
}

HBITMAP DecodeImageBytes(const void* bytes, size_t length, int* width, int* height) {
    // The upper limit keeps the length within the DWORD that InitializeFromMemory takes.
    if (!bytes || length == 0 || length > 0x7FFFFFFF) return nullptr;
    ComScope com;
    Ref<IWICImagingFactory> factory;
    Ref<IWICStream> stream;
    Ref<IWICBitmapDecoder> decoder;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                factory.PutVoid())))
        return nullptr;
    if (FAILED(factory->CreateStream(stream.Put()))) return nullptr;
    // The stream reads the caller's memory without copying it; this is enough because decoding
    // finishes within this call.
    if (FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), static_cast<DWORD>(length))))
        return nullptr;
    if (FAILED(
            factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Put())))
        return nullptr;
    return ToBitmap(factory.Get(), decoder.Get(), width, height);
}

void FlattenAlpha(HBITMAP bitmap, COLORREF colour) {
    DIBSECTION section;
    // A bitmap that is not a DIB section fills in less than a DIBSECTION, so it is left untouched.
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section)) return;
    if (section.dsBm.bmBitsPixel != 32 || !section.dsBm.bmBits) return;
    // COLORREF is 0x00BBGGRR, while a BGRA pixel read as a uint32 is 0xAARRGGBB, so the channels
    // are moved: RGB(255, 0, 255) becomes 0x00FF00FF.
    const uint32_t replacement = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    auto* pixel = static_cast<uint32_t*>(section.dsBm.bmBits);
    // The count has no room for row padding, which is right only because of the 32-bit check
    // above.
    const size_t count = static_cast<size_t>(section.dsBm.bmWidth) * section.dsBm.bmHeight;
    // The alpha is the top byte. For example, 0x7F000000 (below 0x80) becomes the replacement
    // colour, and 0x80405060 becomes 0x00405060: the top byte is cleared in both cases.
    for (size_t i = 0; i < count; ++i)
        pixel[i] = (pixel[i] >> 24) < 0x80 ? replacement : (pixel[i] & 0x00FFFFFF);
}

} // namespace platform
