// Image decoding over WIC.
#include "imaging/Imaging.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Imaging, DecodesAPngExactlyAndFlattensItsTransparency) {
    testing_support::TempDevice device;
    // Pixels are written as 0xAARRGGBB. The alphas are FF, 00, 80 and 7F, chosen to lie on both
    // sides of the one-half threshold.
    const std::vector<uint32_t> pixels = {0xFF102030, 0x00FFFFFF, 0x80405060, 0x7F000000, 0xFFFFFFFF, 0xFF000000};
    const std::wstring path = device.Host(L"\\strip.png");
    // The image is 3 pixels wide and 2 high, so index 4 is the middle pixel of the second row.
    ASSERT_TRUE(testing_support::WritePng(path, 3, 2, pixels));
    int width = 0, height = 0;
    HBITMAP bitmap = platform::DecodeImageFile(path.c_str(), &width, &height);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    DIBSECTION section;
    ASSERT_EQ(GetObjectW(bitmap, sizeof(section), &section), static_cast<int>(sizeof(section)));
    const auto* bits = static_cast<const uint32_t*>(section.dsBm.bmBits);
    // Opaque pixels come back unchanged, which shows that rows are top-down and channels are in
    // BGRA order.
    EXPECT_EQ(bits[0], 0xFF102030u);
    EXPECT_EQ(bits[4], 0xFFFFFFFFu);

    platform::FlattenAlpha(bitmap, RGB(255, 0, 255));
    // An opaque pixel keeps its colour, and only its top byte is cleared.
    EXPECT_EQ(bits[0], 0x00102030u);
    EXPECT_EQ(bits[1], 0x00FF00FFu) << "transparent pixels take the mask colour";
    // An alpha of exactly 0x80 is not below one half, so the pixel keeps its own colour; only
    // those 24 bits are compared.
    EXPECT_EQ(bits[2] & 0x00FFFFFF, 0x405060u);
    // An alpha of 0x7F is just below one half, so the pixel takes the mask colour.
    EXPECT_EQ(bits[3], 0x00FF00FFu);
    DeleteObject(bitmap);
}

TEST(Imaging, RejectsWhatIsNoImage) {
    testing_support::TempDevice device;
    device.WriteFile(L"\\not.png", "this is not an image");
    EXPECT_EQ(platform::DecodeImageFile(device.Host(L"\\not.png").c_str(), nullptr, nullptr), nullptr);
    EXPECT_EQ(platform::DecodeImageFile(device.Host(L"\\missing.png").c_str(), nullptr, nullptr), nullptr);
    // The PNG signature followed by junk must still be refused; sizeof also counts the terminating
    // zero.
    const char bytes[] = "\x89PNG\r\n\x1a\n truncated";
    EXPECT_EQ(platform::DecodeImageBytes(bytes, sizeof(bytes), nullptr, nullptr), nullptr);
    // A null buffer is refused before any COM work is done.
    EXPECT_EQ(platform::DecodeImageBytes(nullptr, 10, nullptr, nullptr), nullptr);
}

} // namespace
