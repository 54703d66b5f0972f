// Stand-in for the device's image decompression entry: the caller hands over the image bytes (and a
// callback for more) and gets a bitmap of the depth and size it asks for.
#pragma once

#include <windows.h>

namespace platform {

typedef DWORD (*ImageDataCallback)(LPSTR buffer, DWORD bufferMax, LPARAM lParam);
typedef void (*ImageProgressCallback)(void* render, BOOL complete, LPARAM lParam);

// The device's request record (60 bytes in the 32-bit layout).
struct DecompressImageInfo {
    DWORD dwSize;
    BYTE* pbBuffer;           // the bytes already in memory
    DWORD dwBufferMax;
    DWORD dwBufferCurrent;
    HBITMAP* phBM;            // receives the bitmap
    void** ppImageRender;     // not supported: must be null
    int iBitDepth;            // 16, 24 or 32; other depths give 24
    LPARAM lParam;            // passed to the callbacks
    HDC hdc;
    int iScale;               // percent
    int iMaxWidth;
    int iMaxHeight;
    ImageDataCallback pfnGetData;
    ImageProgressCallback pfnImageProgress;
    COLORREF crTransparentOverride;
};

HRESULT DecompressImageIndirect(DecompressImageInfo* info);

} // namespace platform
