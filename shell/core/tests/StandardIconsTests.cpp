// The standard-icon image lists.
#include "ShellModule.h"
#include "StandardIcons.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace shell;

namespace {

// A bitmap compatible with the screen, count images wide and one image high.
HBITMAP Strip(int size, int count) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size * count, size);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

TEST(StandardIcons, SystemIconsComeFirstAndASecondCallRefillsTheLists) {
    const int small = GetSystemMetrics(SM_CXSMICON), large = GetSystemMetrics(SM_CXICON);
    HBITMAP smallStrip = Strip(small, 5), largeStrip = Strip(large, 5);
    // Five-image strips with magenta as the transparent colour; each list holds 3 system icons
    // followed by the strip's 5 images.
    SetStandardIcons(ShellInstance(), smallStrip, largeStrip, RGB(255, 0, 255));
    ASSERT_NE(SmallStandardIcons(), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(SmallStandardIcons()), 3 + 5);
    EXPECT_EQ(ImageList_GetImageCount(LargeStandardIcons()), 3 + 5);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(LargeStandardIcons(), &cx, &cy);
    // The large list uses the system's large icon width.
    EXPECT_EQ(cx, large);

    HIMAGELIST before = SmallStandardIcons();
    // A second call with no small strip empties the small list down to its system icons, while the
    // large list is refilled from its strip.
    SetStandardIcons(ShellInstance(), nullptr, largeStrip, RGB(255, 0, 255));
    EXPECT_EQ(SmallStandardIcons(), before) << "the list is emptied and refilled, not made anew";
    EXPECT_EQ(ImageList_GetImageCount(SmallStandardIcons()), 3) << "a null bitmap adds nothing";
    EXPECT_EQ(ImageList_GetImageCount(LargeStandardIcons()), 3 + 5);
    DeleteObject(smallStrip);
    DeleteObject(largeStrip);
}

TEST(StandardIcons, WithoutBitmapsTheStripComesFromTheSkinFolder) {
    testing_support::TestRegistry registry;
    testing_support::TempDevice device;
    // The install directory names a folder that has a "Skins" subfolder; SkinFolder returns that
    // subfolder with a trailing backslash.
    device.MakeFolder(L"\\Program Files\\Vendra Explorer\\Skins");
    registry.SetString(L"Software\\Apps\\Vendra Explorer", L"InstallDir", L"\\Program Files\\Vendra Explorer\\");
    EXPECT_EQ(SkinFolder(ShellInstance()), L"\\Program Files\\Vendra Explorer\\Skins\\");

    const int small = GetSystemMetrics(SM_CXSMICON);
    // A green strip four icons wide at the small icon size, saved as Icons_<size>.png in the skin
    // folder.
    std::vector<uint32_t> pixels(small * 4 * small, 0xFF00FF00);
    ASSERT_TRUE(testing_support::WritePng(
        device.Host(L"\\Program Files\\Vendra Explorer\\Skins\\Icons_" + std::to_wstring(small) + L".png"),
        small * 4, small, pixels));
    SetStandardIcons(ShellInstance(), nullptr, nullptr, RGB(255, 0, 255));
    // Without bitmaps, the small list takes the 4 images from the PNG; no PNG exists at the large
    // size, so that list keeps only its 3 system icons.
    EXPECT_EQ(ImageList_GetImageCount(SmallStandardIcons()), 3 + 4);
    EXPECT_EQ(ImageList_GetImageCount(LargeStandardIcons()), 3) << "no strip at the large size";
}

TEST(StandardIcons, NoSkinFolderWhenNeitherPlaceHasOne) {
    testing_support::TestRegistry registry;
    testing_support::TempDevice device;
    // Empty both with no install directory and with one that names a folder that does not exist.
    EXPECT_EQ(SkinFolder(ShellInstance()), L"");
    registry.SetString(L"Software\\Apps\\Vendra Explorer", L"InstallDir", L"\\nowhere");
    EXPECT_EQ(SkinFolder(ShellInstance()), L"");
}

} // namespace
