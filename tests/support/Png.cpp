// PNG files for tests, written through WIC.
#include "PngFile.h"

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

namespace testing_support {

namespace {

// Encodes `pixels` (BGRA) into `container`: PNG keeps the alpha, JPEG takes the colours only.
bool WritePicture(const std::wstring& hostPath, REFGUID container, int width, int height,
                  const std::vector<uint32_t>& pixels) {
    // The vector must hold exactly width*height pixels; for example, 4x3 needs 12.
    if (pixels.size() != static_cast<size_t>(width) * height) return false;
    const bool jpeg = IsEqualGUID(container, GUID_ContainerFormatJpeg);
    std::vector<BYTE> colours;
    // Each BGRA pixel becomes three bytes, lowest byte first, for example 0xFF112233 becomes 0x33,
    // 0x22, 0x11. This is the 24bpp BGR layout, with alpha dropped.
    if (jpeg) {
        colours.reserve(pixels.size() * 3);
        for (uint32_t pixel : pixels) {
            colours.push_back(static_cast<BYTE>(pixel));
            colours.push_back(static_cast<BYTE>(pixel >> 8));
            colours.push_back(static_cast<BYTE>(pixel >> 16));
        }
    }
    // CoUninitialize at the end runs only if this call succeeded, which keeps the calls balanced
    // on the thread.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    // Each step runs only if all the earlier ones succeeded. Pointers left null by skipped steps
    // are skipped again by the releases below.
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
              SUCCEEDED(factory->CreateStream(&stream)) &&
              SUCCEEDED(stream->InitializeFromFilename(hostPath.c_str(), GENERIC_WRITE)) &&
              SUCCEEDED(factory->CreateEncoder(container, nullptr, &encoder)) &&
              SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
              SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
              SUCCEEDED(frame->SetSize(width, height));
    if (ok) {
        // SetPixelFormat may change the format to one the encoder supports. The check then insists
        // on exactly the requested format, since the bytes are never converted.
        const WICPixelFormatGUID wanted = jpeg ? GUID_WICPixelFormat24bppBGR : GUID_WICPixelFormat32bppBGRA;
        WICPixelFormatGUID format = wanted;
        // WritePixels takes a non-const pointer; the pixels are only read.
        BYTE* data = jpeg ? colours.data() : reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels.data()));
        // Row stride in bytes: a 100-pixel row is 300 for JPEG and 400 for PNG. The buffer size
        // passed is stride times height.
        const UINT step = static_cast<UINT>(width) * (jpeg ? 3 : 4);
        // The frame is committed before the encoder, as WIC requires.
        ok = SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, wanted) &&
             SUCCEEDED(frame->WritePixels(height, step, step * height, data)) && SUCCEEDED(frame->Commit()) &&
             SUCCEEDED(encoder->Commit());
    }
    // Released in reverse order of creation.
    if (frame) frame->Release();
    if (encoder) encoder->Release();
    if (stream) stream->Release();
    if (factory) factory->Release();
    if (SUCCEEDED(com)) CoUninitialize();
    return ok;
}

} // namespace

bool WritePng(const std::wstring& hostPath, int width, int height, const std::vector<uint32_t>& pixels) {
    return WritePicture(hostPath, GUID_ContainerFormatPng, width, height, pixels);
}

bool WriteJpeg(const std::wstring& hostPath, int width, int height, const std::vector<uint32_t>& pixels) {
    return WritePicture(hostPath, GUID_ContainerFormatJpeg, width, height, pixels);
}

} // namespace testing_support
