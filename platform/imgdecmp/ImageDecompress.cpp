// Image decompression over the imaging stand-in.
#include "imgdecmp/ImageDecompress.h"
#include "imaging/Imaging.h"

#include <string>

namespace platform {
namespace {

// The limit is 64 MiB. It is checked before each chunk is added, so the data pulled can exceed it
// by up to one chunk less a byte; pbBuffer's own bytes are not limited by it.
constexpr size_t kMaxImageBytes = 64u << 20;

// Makes a new bottom-up DIB section (positive height) of the requested size and depth, and
// stretches the source into it.
HBITMAP Convert(HBITMAP source, int width, int height, int targetWidth, int targetHeight, int depth) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = targetWidth;
    info.bmiHeader.biHeight = targetHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(depth);
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!target) return nullptr;
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(from, source);
    HGDIOBJ oldTo = SelectObject(to, target);
    // HALFTONE averages source pixels when shrinking, instead of dropping whole rows and columns.
    SetStretchBltMode(to, HALFTONE);
    StretchBlt(to, 0, 0, targetWidth, targetHeight, from, 0, 0, width, height, SRCCOPY);
    // Both original bitmaps are selected back before the DCs are deleted, so neither bitmap is
    // left selected when the caller deletes `source` or uses `target`.
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    return target;
}

} // namespace

HRESULT DecompressImageIndirect(DecompressImageInfo* info) {
    // dwSize must cover the whole record, and phBM must be present to receive the result.
    if (!info || info->dwSize < sizeof(DecompressImageInfo) || !info->phBM) return E_INVALIDARG;
    *info->phBM = nullptr;
    if (info->ppImageRender) return E_NOTIMPL;
    std::string bytes;
    // dwBufferCurrent bytes are taken from pbBuffer; dwBufferMax plays no part.
    if (info->pbBuffer) bytes.assign(reinterpret_cast<const char*>(info->pbBuffer), info->dwBufferCurrent);
    if (info->pfnGetData) {
        char chunk[16384];
        while (bytes.size() < kMaxImageBytes) {
            const DWORD got = info->pfnGetData(chunk, sizeof(chunk), info->lParam);
            // A count of zero ends the data, and so does a count larger than the chunk.
            if (got == 0 || got > sizeof(chunk)) break;
            bytes.append(chunk, got);
        }
    }
    int width = 0, height = 0;
    HBITMAP decoded = DecodeImageBytes(bytes.data(), bytes.size(), &width, &height);
    if (!decoded) return E_FAIL;
    // A scale of zero or less is taken as 100 percent.
    const int scale = info->iScale > 0 ? info->iScale : 100;
    // The multiplication is done in long long so it cannot overflow int. For example, 640 by 480
    // at a scale of 50 gives 320 by 240.
    int targetWidth = static_cast<int>(static_cast<long long>(width) * scale / 100);
    int targetHeight = static_cast<int>(static_cast<long long>(height) * scale / 100);
    // Fit inside the maximum box, keeping the aspect ratio.
    if (info->iMaxWidth > 0 && targetWidth > info->iMaxWidth) {
        targetHeight = static_cast<int>(static_cast<long long>(targetHeight) * info->iMaxWidth / targetWidth);
        targetWidth = info->iMaxWidth;
    }
    if (info->iMaxHeight > 0 && targetHeight > info->iMaxHeight) {
        targetWidth = static_cast<int>(static_cast<long long>(targetWidth) * info->iMaxHeight / targetHeight);
        targetHeight = info->iMaxHeight;
    }
    // Rounding down can bring a thin image to 0, so each side is kept at 1 or more.
    if (targetWidth < 1) targetWidth = 1;
    if (targetHeight < 1) targetHeight = 1;
    const int depth = info->iBitDepth == 16 || info->iBitDepth == 32 ? info->iBitDepth : 24;
    *info->phBM = Convert(decoded, width, height, targetWidth, targetHeight, depth);
    DeleteObject(decoded);
    // The progress callback runs once, with a null render and complete set to TRUE, whether or not
    // the conversion gave a bitmap.
    if (info->pfnImageProgress) info->pfnImageProgress(nullptr, TRUE, info->lParam);
    // A null bitmap from Convert is reported as E_OUTOFMEMORY.
    return *info->phBM ? S_OK : E_OUTOFMEMORY;
}

} // namespace platform
