// Screenshots of the (virtual) desktop.
#include "ScreenCapture.h"

#include <string.h>

namespace testing_support {
namespace {

// Paints what is pending, so that the picture shows what a person would see now.
void PaintEverything() {
    // Invalidates the desktop and all its children and asks for them to be repainted right away.
    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG message;
    // Dispatches at most 200 pending messages so this thread's windows finish painting; the cap
    // stops a steady stream of posted messages from looping forever.
    for (int i = 0; i < 200 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Flushes batched GDI calls before the screen is copied.
    GdiFlush();
}

} // namespace

Shot CaptureScreen() {
    PaintEverything();
    Shot shot;
    // Only the primary screen is captured.
    shot.width = GetSystemMetrics(SM_CXSCREEN);
    shot.height = GetSystemMetrics(SM_CYSCREEN);
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = shot.width;
    // A negative height makes the DIB top-down, matching the row order of Shot.
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, shot.width, shot.height, screen, 0, 0, SRCCOPY);
        // At 32 bits per pixel the rows have no padding, so a single copy of width*height*4 bytes
        // takes the whole picture. If the DIB could not be made, the pixels stay zero.
        memcpy(shot.pixels.data(), bits, shot.pixels.size() * 4);
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // BitBlt gives no meaningful alpha, so every pixel is made opaque. A failed capture therefore
    // becomes opaque black.
    for (auto& pixel : shot.pixels)
        pixel |= 0xFF000000;
    return shot;
}

} // namespace testing_support
