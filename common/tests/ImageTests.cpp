// Image decoding for the suite: memory images at the screen depth, the decompression entry's scaling
// and data callback, and image lists cut from PNG strip resources.
#include "Images.h"
#include "Language.h"
#include "TestSupport.h"
#include "handles/UniqueHandle.h"
#include "imgdecmp/ImageDecompress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes a width by height PNG of one colour through the host path, then reads the same file back
// through the device, so the caller gets its bytes and "\\image.png" stays on the device for later
// loads by name.
std::string PngBytes(testing_support::TempDevice& device, int width, int height, uint32_t colour) {
    const std::wstring path = device.Host(L"\\image.png");
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, colour);
    EXPECT_TRUE(testing_support::WritePng(path, width, height, pixels));
    return device.ReadFile(L"\\image.png");
}

// Reads the bitmap's header with GetObjectW; the height is made positive because a top-down DIB
// reports a negative height. The depth is filled only when a pointer is given.
SIZE SizeOf(HBITMAP bitmap, int* depth = nullptr) {
    BITMAP info = {};
    GetObjectW(bitmap, sizeof(info), &info);
    if (depth) *depth = info.bmBitsPixel;
    return SIZE{info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
}

// The file load relies on the "\\image.png" that PngBytes left on the device, so it must come
// after PngBytes. Bytes that are not a PNG and a missing file both give null, even with null size
// pointers.
TEST(Images, DecodeFromMemoryAndFromAFile) {
    testing_support::TempDevice device;
    const std::string png = PngBytes(device, 30, 20, 0xFF336699);
    int width = 0, height = 0;
    HBITMAP bitmap = common::DecodeImage(png.data(), png.size(), &width, &height);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 20);
    DeleteObject(bitmap);
    bitmap = common::LoadImageFile(L"\\image.png", &width, &height);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(width, 30);
    DeleteObject(bitmap);
    EXPECT_EQ(common::DecodeImage("GIF89a", 6, nullptr, nullptr), nullptr);
    EXPECT_EQ(common::LoadImageFile(L"\\missing.png", nullptr, nullptr), nullptr);
}

// Read cursor over the PNG bytes, passed to the data callback through lParam.
struct Feed {
    const std::string* data;
    size_t offset;
};

// Data callback for the decompressor: each call hands out at most 100 bytes, or fewer if bufferMax
// is smaller, and 0 once all bytes are out. For example, with 250 bytes left and a large buffer it
// returns 100, 100, 50, then 0, so the decoder must call it repeatedly.
DWORD FeedChunks(LPSTR buffer, DWORD bufferMax, LPARAM lParam) {
    auto* feed = reinterpret_cast<Feed*>(lParam);
    const size_t left = feed->data->size() - feed->offset;
    // The count is the smallest of the bytes left, 100 and bufferMax.
    const DWORD count = static_cast<DWORD>(left < 100 ? left : 100) < bufferMax ? static_cast<DWORD>(left < 100 ? left : 100)
                                                                                : bufferMax;
    memcpy(buffer, feed->data->data() + feed->offset, count);
    feed->offset += count;
    return count;
}

// Counts only progress calls that report completion; it is reset before each case.
int g_completions = 0;
void Completed(void*, BOOL complete, LPARAM) { g_completions += complete ? 1 : 0; }

// Traced cases for the 100 by 50 source: scale 50 gives 50 by 25; maxWidth 40 gives 40 by 20,
// keeping the 2:1 shape; maxHeight 10 gives 20 by 10. A requested depth of 8 still yields a 24-bit
// bitmap, while 16 and 32 are kept.
TEST(ImageDecompress, ScalesFitsAndReadsThroughTheDataCallback) {
    testing_support::TempDevice device;
    const std::string png = PngBytes(device, 100, 50, 0xFFFF0000);
    const struct {
        int scale, maxWidth, maxHeight, depth;
        LONG width, height;
        int bits;
    } cases[] = {{100, 10000, 10000, 24, 100, 50, 24}, {50, 10000, 10000, 16, 50, 25, 16},
                 {100, 40, 10000, 32, 40, 20, 32},     {100, 10000, 10, 8, 20, 10, 24}};
    for (const auto& c : cases) {
        Feed feed{&png, 0};
        HBITMAP bitmap = nullptr;
        platform::DecompressImageInfo info = {};
        info.dwSize = sizeof(info);
        info.phBM = &bitmap;
        info.iBitDepth = c.depth;
        info.iScale = c.scale;
        info.iMaxWidth = c.maxWidth;
        info.iMaxHeight = c.maxHeight;
        info.lParam = reinterpret_cast<LPARAM>(&feed);
        info.pfnGetData = FeedChunks;
        info.pfnImageProgress = Completed;
        g_completions = 0;
        ASSERT_EQ(platform::DecompressImageIndirect(&info), S_OK);
        int bits = 0;
        const SIZE size = SizeOf(bitmap, &bits);
        EXPECT_EQ(size.cx, c.width);
        EXPECT_EQ(size.cy, c.height);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(g_completions, 1);
        DeleteObject(bitmap);
    }
    platform::DecompressImageInfo small = {};
    // A dwSize four bytes short of the structure is refused with E_INVALIDARG.
    small.dwSize = sizeof(small) - 4;
    EXPECT_EQ(platform::DecompressImageIndirect(&small), E_INVALIDARG);
}

// A 64 by 16 strip cut into 16 by 16 images gives four of them, and an id that holds no PNG
// resource gives no list.
TEST(Images, StripResourcesBecomeImageLists) {
    // A resource module with a PNG strip, made from a copy of a language module.
    testing_support::TempDevice device;
    const std::wstring module = device.Host(L"\\strip.dll");
    // The copy gives a module file whose resources can be rewritten without touching the shipped
    // one.
    ASSERT_TRUE(CopyFileW((testing_support::ProgramFolder() + L"\\Lang\\Both.0409.mui").c_str(), module.c_str(), FALSE));
    const std::string png = PngBytes(device, 64, 16, 0xFF00FF00);
    HANDLE update = BeginUpdateResourceW(module.c_str(), FALSE);
    ASSERT_NE(update, nullptr);
    // The PNG is stored under the resource type "PNG" with id 4022 and the neutral language.
    ASSERT_TRUE(UpdateResourceW(update, L"PNG", MAKEINTRESOURCEW(4022), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                const_cast<char*>(png.data()), static_cast<DWORD>(png.size())));
    ASSERT_TRUE(EndUpdateResourceW(update, FALSE));
    // Loaded as a data file, so only its resources are mapped; UniqueModule frees it at the end of
    // the test.
    const platform::UniqueModule library(LoadLibraryExW(module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(library);
    const HMODULE resources = library.Get();
    int width = 0;
    HBITMAP strip = common::LoadPngResource(4022, nullptr, resources, &width, nullptr);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(width, 64);
    DeleteObject(strip);
    HIMAGELIST list = common::LoadPngImageList(4022, 16, 16, 4, resources);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 4);
    ImageList_Destroy(list);
    EXPECT_EQ(common::LoadPngImageList(4023, 16, 16, 4, resources), nullptr);
}

} // namespace
