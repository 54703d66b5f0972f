// Thumbnails through the stand-in image-format module and through the platform's decoder: the
// module named by the settings, fit and fill with pixel checks, the options it receives, pictures it
// cannot scale, cancelling one view while another goes on, a module of an old interface version
// (JPEG files then go to the platform), and drawing into a cell.
#include "MemoryManagerImpl.h"
#include "thumbs/ImageFormatRegistry.h"
#include "thumbs/ThumbnailSource.h"

#include "FakeImageFormats.h"
#include "Language.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <wincodec.h>

#include <string>
#include <thread>
#include <vector>

using testing_support::ProgramFolder;
using testing_support::TempDevice;
using testing_support::TestRegistry;

namespace shell {
namespace {

// The three colours as 16-bit 5-6-5 pixels (red in the top five bits, green in the middle six,
// blue in the low five); the pixel checks compare surfaces against these values exactly.
constexpr uint16_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F;

// A picture in the stand-in's format: `split` columns of `left`, the rest `right`.
std::string MadeUpPicture(uint32_t width, uint32_t height, uint32_t bits, uint32_t split, uint16_t left,
                          uint16_t right, uint32_t delay = 0) {
    // The data is four marker bytes, then width, height, bits and delay as four-byte values in the
    // host's byte order, then the pixels row by row; the cancelling test gives its pictures delays
    // of 3000 and 300.
    std::string data("FIMG", 4);
    for (uint32_t value : {width, height, bits, delay}) data.append(reinterpret_cast<const char*>(&value), 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint16_t pixel = x < split ? left : right;
            // Only 16-bit pictures carry their colours; any other depth gets four bytes of 0x7F
            // per pixel, so only the size of the data follows the depth.
            if (bits == 16) {
                data.append(reinterpret_cast<const char*>(&pixel), 2);
            } else {
                data.append(4, '\x7F');
            }
        }
    }
    return data;
}

// A real picture file of one colour, written through the platform's encoder.
bool WritePicture(const std::wstring& hostPath, REFGUID container, UINT width, UINT height, BYTE blue, BYTE green,
                  BYTE red) {
    // Fails the helper with false when the imaging factory cannot be created, for example in a
    // thread where COM was never initialised.
    IWICImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
        return false;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    bool written = false;
    // Three bytes per pixel in blue, green, red order, the layout of the 24-bit BGR format
    // requested below.
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) pixels[i] = blue, pixels[i + 1] = green, pixels[i + 2] = red;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    // The chain stops at the first failing step and `written` stays false; SetPixelFormat may
    // replace the format with one the encoder prefers, so the check after it refuses any format
    // this buffer was not laid out for.
    if (SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromFilename(hostPath.c_str(), GENERIC_WRITE)) &&
        SUCCEEDED(factory->CreateEncoder(container, nullptr, &encoder)) &&
        SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
        SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
        IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) &&
        SUCCEEDED(frame->WritePixels(height, width * 3, static_cast<UINT>(pixels.size()), pixels.data())) &&
        SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit()))
        written = true;
    // Each pointer is still null when its step was never reached, so only the objects actually
    // created are released.
    if (frame) frame->Release();
    if (encoder) encoder->Release();
    if (stream) stream->Release();
    factory->Release();
    return written;
}

// Row y starts topRowOffset plus y row steps past the pixel base, and x counts 16-bit pixels
// within the row; (71, 53) is the last pixel of a 72x54 thumbnail.
uint16_t PixelAt(const BitmapSurface& surface, int x, int y) {
    const uint8_t* row = surface.pixels + surface.topRowOffset + static_cast<intptr_t>(y) * surface.rowStep;
    return reinterpret_cast<const uint16_t*>(row)[x];
}

// The top left pixel of a surface as 0xRRGGBB, read through GDI.
COLORREF DrawnPixel(const BitmapSurface& surface, int x, int y, int cellWidth, int cellHeight) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen rather than with the memory DC, whose default
    // bitmap would make it monochrome.
    HBITMAP canvas = CreateCompatibleBitmap(screen, cellWidth, cellHeight);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT cell{0, 0, cellWidth, cellHeight};
    // A white background, so any pixel the thumbnail does not cover reads back as RGB(255, 255,
    // 255).
    FillRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawThumbnail(dc, cell, surface);
    const COLORREF colour = GetPixel(dc, x, y);
    // The original object goes back into the DC first, since a bitmap still selected into a DC
    // cannot be deleted.
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    return colour;
}

class ThumbnailTest : public testing::Test {
  protected:
    void SetUp() override {
        // Every test runs between this and CoUninitialize, so the platform's decoder and
        // WritePicture can create COM objects.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Held here too, so that the stand-in's counters outlive the registry's loads and unloads.
        m_fake = LoadLibraryW((ProgramFolder() + L"\\fakes\\VImgFmts.dll").c_str());
        ASSERT_NE(m_fake, nullptr);
        // The exported FakeImageState answers the module's call counters; zeroing them makes every
        // count a test checks start from nothing.
        m_calls = reinterpret_cast<FakeImageCalls* (*)()>(
            reinterpret_cast<void*>(GetProcAddress(m_fake, "FakeImageState")))();
        *m_calls = {};
        m_device.MakeFolder(L"\\Pictures");
    }
    void TearDown() override {
        FreeLibrary(m_fake);
        CoUninitialize();
    }
    // Names a module in the fakes folder in the settings; tests call this before creating and
    // preparing a source.
    void UseModule(const wchar_t* file) {
        m_registry.SetString(L"Software\\Vendra", L"ImgFormatsLib", ProgramFolder() + L"\\fakes\\" + file);
    }
    BitmapSurface Make(ThumbnailSource& source, const wchar_t* path, bool fit, bool* made) {
        // Starts zeroed, so `owner` stays null unless Make set it, and Free then does nothing.
        BitmapSurface surface{};
        *made = source.Make(path, fit, &surface);
        return surface;
    }
    static void Free(BitmapSurface& surface) {
        // A surface is handed back to the object that made it.
        if (surface.owner) surface.owner->FreeBitmap(&surface);
    }

    TempDevice m_device;
    TestRegistry m_registry;
    StandardMemoryManager m_memory;
    HMODULE m_fake = nullptr;
    FakeImageCalls* m_calls = nullptr;
};

TEST_F(ThumbnailTest, ModuleFitsFillsAndKeepsSmallPictures) {
    UseModule(L"VImgFmts.dll");
    // 273 green columns on the left of a red picture: fill cuts them away, fit keeps them.
    m_device.WriteFile(L"\\Pictures\\wide.jpg", MadeUpPicture(1600, 1200, 16, 273, kGreen565, kRed565));
    m_device.WriteFile(L"\\Pictures\\small.PNG", MadeUpPicture(40, 30, 16, 0, kBlue565, kBlue565));
    ThumbnailSource source(&m_memory);
    // The cell is 72x82; every expected thumbnail size below follows from it.
    ASSERT_TRUE(source.Prepare(72, 82));
    ASSERT_TRUE(source.UsesModule());
    EXPECT_TRUE(source.HasThumbnail(L"photo.JPG"));
    EXPECT_TRUE(source.HasThumbnail(L"scan.tiff"));
    EXPECT_FALSE(source.HasThumbnail(L"notes.txt"));
    EXPECT_FALSE(source.HasThumbnail(L"camera.cr2")) << "formats after the table's end are not registered";

    bool made = false;
    // Fit scales 1600x1200 by 72/1600 to 72x54 and keeps the whole picture, so the green left
    // columns reach (0,0) and red the far corner.
    BitmapSurface fit = Make(source, L"\\Pictures\\wide.jpg", true, &made);
    ASSERT_TRUE(made);
    EXPECT_EQ(SurfaceSize(fit).cx, 72);
    EXPECT_EQ(SurfaceSize(fit).cy, 54);
    EXPECT_EQ(PixelAt(fit, 0, 0), kGreen565);
    EXPECT_EQ(PixelAt(fit, 71, 53), kRed565);
    // The options the module last received; fit and fill differ only in this flags value, and the
    // size limits arrive negated.
    EXPECT_EQ(m_calls->lastFlags, 0x1164u);
    EXPECT_EQ(m_calls->lastMaxWidth, -72);
    EXPECT_EQ(m_calls->lastMaxHeight, -82);
    EXPECT_EQ(m_calls->lastOptionsSize, sizeof(ImageDecodeOptions));
    EXPECT_EQ(m_calls->lastBackground, 0xFFFFFFu);
    EXPECT_EQ(m_calls->languageId, common::LanguageId());
    EXPECT_NE(m_calls->memory, nullptr);
    EXPECT_GE(m_calls->cancelCheckSet, 1);
    Free(fit);

    // Fill covers 72x82 with the middle 1053 columns (1200 × 72 / 82), starting at (1600 − 1053) /
    // 2 = 273, so the 273 green columns fall outside and (0,0) is red.
    BitmapSurface fill = Make(source, L"\\Pictures\\wide.jpg", false, &made);
    ASSERT_TRUE(made);
    EXPECT_EQ(SurfaceSize(fill).cx, 72);
    EXPECT_EQ(SurfaceSize(fill).cy, 82);
    EXPECT_EQ(PixelAt(fill, 0, 0), kRed565) << "the green columns are cut away";
    EXPECT_EQ(m_calls->lastFlags, 0x1168u);
    Free(fill);

    // A 40x30 picture already fits the cell and keeps its size even in fill mode.
    BitmapSurface small = Make(source, L"\\Pictures\\small.PNG", false, &made);
    ASSERT_TRUE(made);
    EXPECT_EQ(SurfaceSize(small).cx, 40);
    EXPECT_EQ(SurfaceSize(small).cy, 30);
    // Drawn centred: the cell's corner keeps its white, the middle is blue.
    EXPECT_EQ(DrawnPixel(small, 0, 0, 72, 82), RGB(255, 255, 255));
    // Centred in 72x82 it spans x 16..55 and y 26..55, so (36,41) is inside and (0,0) outside.
    EXPECT_EQ(DrawnPixel(small, 36, 41, 72, 82), RGB(0, 0, 255));
    Free(small);
    // Every decoder created during the test was released.
    EXPECT_EQ(m_calls->created, m_calls->released);
}

TEST_F(ThumbnailTest, WhatTheModuleCannotDoGivesNoThumbnail) {
    UseModule(L"VImgFmts.dll");
    m_device.WriteFile(L"\\Pictures\\deep.jpg", MadeUpPicture(400, 300, 32, 0, 0, 0));
    // Just the marker and one more byte, too short for the header, so the decode fails.
    m_device.WriteFile(L"\\Pictures\\broken.jpg", "FIMG\x10");
    // A well-formed picture under an extension the module does not register.
    m_device.WriteFile(L"\\Pictures\\notes.txt", MadeUpPicture(10, 10, 16, 0, 0, 0));
    ThumbnailSource source(&m_memory);
    ASSERT_TRUE(source.Prepare(72, 82));
    // `made` starts true, so each false below shows that Make wrote it.
    bool made = true;
    Make(source, L"\\Pictures\\deep.jpg", true, &made);
    EXPECT_FALSE(made) << "only 16-bit pictures are scaled";
    Make(source, L"\\Pictures\\broken.jpg", true, &made);
    EXPECT_FALSE(made);
    EXPECT_EQ(m_calls->failedCalls, 1) << "a failed decode is reported to the decoder";
    // Noted here, so the next two calls can be shown to create no decoder.
    const int created = m_calls->created;
    Make(source, L"\\Pictures\\notes.txt", true, &made);
    EXPECT_FALSE(made);
    Make(source, L"\\Pictures\\missing.jpg", true, &made);
    EXPECT_FALSE(made);
    EXPECT_EQ(m_calls->created, created) << "no decoder for another extension or a missing file";
    EXPECT_EQ(m_calls->created, m_calls->released);
}

TEST_F(ThumbnailTest, CancellingOneViewLeavesTheOtherDecoding) {
    UseModule(L"VImgFmts.dll");
    m_device.WriteFile(L"\\Pictures\\slow.jpg", MadeUpPicture(40, 30, 16, 0, kRed565, kRed565, 3000));
    m_device.WriteFile(L"\\Pictures\\steady.jpg", MadeUpPicture(40, 30, 16, 0, kBlue565, kBlue565, 300));
    // Each thread gets its own source and memory manager, so cancelling one source reaches only
    // that source's decode.
    StandardMemoryManager otherMemory;
    ThumbnailSource first(&m_memory), second(&otherMemory);
    ASSERT_TRUE(first.Prepare(72, 82));
    ASSERT_TRUE(second.Prepare(72, 82));
    // Each flag starts opposite to its expected result, so the checks prove that Make wrote it.
    bool firstMade = true, secondMade = false;
    BitmapSurface firstSurface{}, secondSurface{};
    const DWORD start = GetTickCount();
    std::thread one([&] { firstMade = first.Make(L"\\Pictures\\slow.jpg", true, &firstSurface); });
    std::thread two([&] { secondMade = second.Make(L"\\Pictures\\steady.jpg", true, &secondSurface); });
    // Gives both decodes time to begin before only the first source is cancelled.
    Sleep(100);
    first.Cancel();
    one.join();
    two.join();
    // An unsigned tick difference, which stays correct even if the tick count wraps during the
    // test.
    EXPECT_LT(GetTickCount() - start, 2000u) << "the cancelled decode stopped early";
    EXPECT_FALSE(firstMade);
    EXPECT_TRUE(secondMade);
    EXPECT_EQ(m_calls->cancelled, 1);
    Free(secondSurface);
}

TEST_F(ThumbnailTest, OldModuleIsNeverUsedAndJpegGoesToThePlatform) {
    UseModule(L"VImgFmtsOld.dll");
    // Written through the device's host path, where the platform encoder can create the file:
    // 160x120, pure blue.
    ASSERT_TRUE(WritePicture(m_device.Host(L"\\Pictures\\real.jpg"), GUID_ContainerFormatJpeg, 160, 120, 255, 0, 0));
    m_device.WriteFile(L"\\Pictures\\other.png", MadeUpPicture(40, 30, 16, 0, kRed565, kRed565));
    ThumbnailSource source(&m_memory);
    ASSERT_TRUE(source.Prepare(72, 82));
    bool made = false;
    BitmapSurface thumbnail = Make(source, L"\\Pictures\\real.jpg", true, &made);
    ASSERT_TRUE(made);
    EXPECT_EQ(SurfaceSize(thumbnail).cx, 72);
    EXPECT_EQ(SurfaceSize(thumbnail).cy, 54);
    // Fit gives 72x54, centred at top 14 in the 82-row cell, so row 41 lies inside; the bounds are
    // loose because JPEG compression shifts colours.
    const COLORREF middle = DrawnPixel(thumbnail, 36, 41, 72, 82);
    EXPECT_LT(GetRValue(middle), 40);
    EXPECT_LT(GetGValue(middle), 40);
    EXPECT_GT(GetBValue(middle), 200);
    Free(thumbnail);
    // With the old module in the settings only JPEG files get thumbnails, from the platform, so
    // this PNG gets none.
    Make(source, L"\\Pictures\\other.png", true, &made);
    EXPECT_FALSE(made);
}

TEST_F(ThumbnailTest, WithoutAModuleOnlyJpegFilesGetThumbnails) {
    ASSERT_TRUE(WritePicture(m_device.Host(L"\\Pictures\\tiny.jpeg"), GUID_ContainerFormatJpeg, 40, 30, 0, 255, 0));
    ASSERT_TRUE(WritePicture(m_device.Host(L"\\Pictures\\tiny.png"), GUID_ContainerFormatPng, 40, 30, 0, 255, 0));
    ThumbnailSource source(&m_memory);
    ASSERT_TRUE(source.Prepare(72, 82));
    EXPECT_FALSE(source.UsesModule());
    // Without a module only the platform's JPEG extensions are offered.
    EXPECT_EQ(source.Extensions(), (std::vector<std::wstring>{L"jpg", L"jpe", L"jpeg"}));
    bool made = false;
    // Fill asks the platform for 40 × 82 / 30 ≈ 109 by 82, larger than the picture.
    BitmapSurface fill = Make(source, L"\\Pictures\\tiny.jpeg", false, &made);
    ASSERT_TRUE(made);
    EXPECT_EQ(SurfaceSize(fill).cx, 109) << "the platform is asked to enlarge for a fill";
    EXPECT_EQ(SurfaceSize(fill).cy, 82);
    Free(fill);
    Make(source, L"\\Pictures\\tiny.png", false, &made);
    EXPECT_FALSE(made);
}

} // namespace
} // namespace shell
