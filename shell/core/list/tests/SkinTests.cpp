// The skin of the touch list: colour values, whole values with gradients, borders and pictures, the
// four sections and their keys, slots outside a table, and pictures that must come from the skin
// folder.
#include "list/SkinImages.h"
#include "list/SkinSections.h"
#include "list/SkinText.h"
#include "list/SkinValue.h"

#include "ShellModule.h"
#include "StandardIcons.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace shell {
namespace {

// Each case pairs a text with what ParseSkinColour must give: six hex digits in either case with
// spaces around them allowed, rgb(r-g-b) with every part from 0 to 255, sysColor(n) read through
// GetSysColor, and "ignore" as CLR_NONE. Wrong digit counts, too few or too many parts, a sign, a
// missing bracket, index 31, a word and an empty text all give no value.
TEST(TouchListSkin, ColoursInEveryFormAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<COLORREF> colour; // none: does not parse (CLR_NONE is "ignore", the same bits as CLR_INVALID)
    } cases[] = {
        {"#FF8000", RGB(0xFF, 0x80, 0x00)},
        {"#00ff7f", RGB(0x00, 0xFF, 0x7F)},
        {" #102030 ", RGB(0x10, 0x20, 0x30)},
        {"rgb(1-2-3)", RGB(1, 2, 3)},
        {"RGB( 255 - 0 - 128 )", RGB(255, 0, 128)},
        {"sysColor(5)", GetSysColor(COLOR_WINDOW)},
        {"ignore", CLR_NONE},
        {"#FF80", std::nullopt},
        {"#FF80001", std::nullopt},
        {"#GG0000", std::nullopt},
        {"rgb(256-0-0)", std::nullopt},
        {"rgb(1-2)", std::nullopt},
        {"rgb(1-2-3-4)", std::nullopt},
        {"rgb(-1-2-3)", std::nullopt},
        {"rgb(1-2-3", std::nullopt},
        {"sysColor(31)", std::nullopt},
        {"sysColor(x)", std::nullopt},
        {"red", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // EXPECT_EQ on the optionals fails both when one side has no value and when the two
        // colours differ.
        const auto colour = ParseSkinColour(c.text);
        EXPECT_EQ(colour, c.colour);
    }
}

// The second argument of ParseSkinValue is the picture loader; each call here passes null, so no
// "img:" value can succeed.
TEST(TouchListSkin, ValuesWithGradientsBordersAndIgnore) {
    // Traced through: the start "#000010" gives RGB(0,0,0x10), "gradiendV:" sets Vertical with end
    // RGB(0,0,0xF0), and "border:" turns hasBorder on with RGB(9,9,9).
    const auto gradient = ParseSkinValue("#000010, gradiendV:#0000F0, border:rgb(9-9-9)", nullptr);
    ASSERT_TRUE(gradient.has_value());
    EXPECT_EQ(gradient->colour, RGB(0, 0, 0x10));
    EXPECT_EQ(gradient->gradient, Gradient::Vertical);
    EXPECT_EQ(gradient->gradientEnd, RGB(0, 0, 0xF0));
    EXPECT_TRUE(gradient->hasBorder);
    EXPECT_EQ(gradient->border, RGB(9, 9, 9));

    const auto both = ParseSkinValue("gradiendHV:#FFFFFF,#000000", nullptr);
    ASSERT_TRUE(both.has_value()) << "the start may follow the gradient part";
    EXPECT_EQ(both->gradient, Gradient::Both);
    // "gradiendH" gives Horizontal, "gradiendV" Vertical and "gradiendHV" Both.
    EXPECT_EQ(ParseSkinValue("gradiendH:#FFFFFF,#000000", nullptr)->gradient, Gradient::Horizontal);

    // "ignore" parses, but the value has fills false, so a slot given it draws no fill.
    const auto ignored = ParseSkinValue("ignore", nullptr);
    ASSERT_TRUE(ignored.has_value());
    EXPECT_FALSE(ignored->fills);

    // A border alone is a valid value that outlines without filling.
    const auto borderOnly = ParseSkinValue("border:#123456", nullptr);
    ASSERT_TRUE(borderOnly.has_value());
    EXPECT_FALSE(borderOnly->fills);

    // Each text is refused: a gradient without a start, "ignore" used as a gradient end or next to
    // a gradient, a trailing comma, a bad colour after the comma, "img:" with no name, a picture
    // while the loader is null, and "ignore" as a border.
    for (const char* bad : {"gradiendV:#0000F0", "#000000, gradiendV:ignore", "ignore, gradiendH:#FFFFFF",
                            "#000000,", "#000000, #zz0000", "img:", "img:a.png", "border:ignore"}) {
        EXPECT_FALSE(ParseSkinValue(bad, nullptr).has_value()) << bad;
    }
}

// Find, Colour and SetColour must agree on a slot the list table lacks: no fill, CLR_INVALID and
// false. This holds for a small number past the table, 0xFF, the text bit over an unknown number,
// a high bit pattern and -1.
TEST(TouchListSkin, SlotsOutsideTheirTableAreRefused) {
    SkinTable list = DefaultListTable();
    for (int slot : {10, 0xFF, kTextSlot | 10, 0x1000003, -1}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(list.Find(slot), nullptr);
        EXPECT_EQ(list.Colour(slot), CLR_INVALID);
        EXPECT_FALSE(list.SetColour(slot, RGB(1, 2, 3)));
    }
    EXPECT_TRUE(list.SetColour(listslot::kStripedRow, RGB(1, 2, 3)));
    EXPECT_EQ(list.Colour(9), RGB(1, 2, 3)) << "the text bit is not needed to read a slot";
    EXPECT_FALSE(list.SetColour(listslot::kRow, CLR_NONE)) << "not a colour";

    SkinTable bar = DefaultBarTable();
    // The bar table has no slot 6.
    EXPECT_EQ(bar.Find(6), nullptr);
    EXPECT_FALSE(bar.IsDefined(barslot::kWedge)) << "the wedge is drawn only when a skin gives it";
    // Defaults derive from system colours: the unfocused selection is COLOR_BTNFACE scaled by 0.8,
    // and the header text is COLOR_MENUTEXT.
    EXPECT_EQ(DefaultListTable().Colour(listslot::kUnfocused), ScaleColour(GetSysColor(COLOR_BTNFACE), 0.8));
    EXPECT_EQ(DefaultHeaderTable().Colour(listslot::kText), GetSysColor(COLOR_MENUTEXT));
}

TEST(TouchListSkin, SectionsSetTheirTablesAndLeaveTheRestAlone) {
    SkinText skin("; a skin\r\n"
                  "[ListControl]\r\n"
                  "Background=#010101\r\n"
                  "StrippedRow = #020202\r\n"
                  "DetailsTitle=rgb(3-3-3)\r\n"
                  "DefaultMode=2\r\n"
                  "Unknown=#FFFFFF\r\n"
                  "Text=not a colour\r\n"
                  "[listcontrol.header]\r\n"
                  "Background=#040404\r\n"
                  "[ListControl.Bar]\r\n"
                  "Scrollbar=#050505\r\n"
                  "Triangel=#060606\r\n"
                  "Background=#070707, gradiendV:#080808\r\n"
                  "[ListControl.HBar]\r\n"
                  "Text=#090909\r\n"
                  "[Other]\r\n"
                  "Background=#0A0A0A\r\n");
    SkinTables tables;
    const COLORREF text = tables.list.Colour(listslot::kText);
    // The count is 8: three list slots (Background, StrippedRow, DetailsTitle), one header slot,
    // three bar slots (Scrollbar, Triangel, Background) and one HBar slot. DefaultMode has no
    // slot, Unknown is no key, and Text does not parse.
    EXPECT_EQ(ApplySkin(skin, "ListControl", tables, nullptr), 8);
    EXPECT_EQ(tables.list.Colour(listslot::kBackground), RGB(1, 1, 1));
    EXPECT_EQ(tables.list.Colour(listslot::kStripedRow), RGB(2, 2, 2));
    EXPECT_EQ(tables.list.Colour(listslot::kDetailsTitle), RGB(3, 3, 3));
    EXPECT_EQ(tables.list.Colour(listslot::kText), text) << "a value that does not parse changes nothing";
    EXPECT_EQ(tables.header.Colour(listslot::kBackground), RGB(4, 4, 4));
    EXPECT_EQ(tables.verticalBar.Colour(barslot::kThumb), RGB(5, 5, 5));
    EXPECT_TRUE(tables.verticalBar.IsDefined(barslot::kWedge));
    EXPECT_EQ(tables.verticalBar.Find(barslot::kBackground)->gradient, Gradient::Vertical);
    EXPECT_EQ(tables.horizontalBar.Colour(barslot::kText), RGB(9, 9, 9));
    EXPECT_FALSE(tables.horizontalBar.IsDefined(barslot::kWedge));

    SkinText empty("");
    // An empty text sets nothing and counts 0.
    EXPECT_EQ(ApplySkin(empty, "ListControl", tables, nullptr), 0);
    // Keys are looked up per table: DefaultMode is known but has no slot, and StrippedRow exists
    // only among the list keys, so the bar lookup gives -1.
    EXPECT_EQ(ListSlotForKey("DefaultMode"), -1);
    EXPECT_EQ(BarSlotForKey("Triangel"), barslot::kWedge);
    EXPECT_EQ(BarSlotForKey("StrippedRow"), -1);
}

// SkinImagePath joins the folder and the name, turning "/" into "\". It refuses ".." and "."
// parts, rooted paths, drive letters, UNC paths, stream suffixes, a trailing separator, a device
// name, a trailing space and an empty name.
TEST(TouchListSkin, PictureNamesStayInsideTheSkinFolder) {
    const std::wstring skins = L"\\Skins\\";
    struct Case {
        const wchar_t* name;
        const wchar_t* path; // null: refused
    } cases[] = {
        {L"row.png", L"\\Skins\\row.png"},
        {L"Bars\\thumb.png", L"\\Skins\\Bars\\thumb.png"},
        {L"Bars/thumb.png", L"\\Skins\\Bars\\thumb.png"},
        {L"..\\secret.png", nullptr},
        {L"Bars\\..\\..\\secret.png", nullptr},
        {L".\\row.png", nullptr},
        {L"\\Windows\\x.png", nullptr},
        {L"C:\\x.png", nullptr},
        {L"\\\\server\\share\\x.png", nullptr},
        {L"row.png:stream", nullptr},
        {L"Bars\\", nullptr},
        {L"CON.png", nullptr},
        {L"row.png ", nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing_support::Narrow(c.name));
        const auto path = SkinImagePath(skins, c.name);
        if (!c.path) {
            EXPECT_FALSE(path.has_value());
        } else {
            ASSERT_TRUE(path.has_value());
            EXPECT_EQ(*path, c.path);
        }
    }
    // An empty folder refuses even a plain name.
    EXPECT_FALSE(SkinImagePath(L"", L"row.png").has_value()) << "no skin folder, no pictures";
}

// A 2x1 24-bit BMP: one red and one blue pixel.
std::string TwoPixelBitmap() {
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    const unsigned char pixels[8] = {0, 0, 0xFF, 0xFF, 0, 0, 0, 0}; // blue, green, red; rows of 4n bytes
    file.bfType = 0x4D42;
    // The pixels start right after both headers; bfSize adds the 8 pixel bytes, which are 2 pixels
    // × 3 bytes = 6 padded to 8.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + sizeof pixels;
    info.biSize = sizeof info;
    info.biWidth = 2;
    info.biHeight = 1;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes.append(reinterpret_cast<const char*>(pixels), sizeof pixels);
    return bytes;
}

// The expected folder is the registry's InstallDir with "Skins\" appended. The second bitmap sits
// one level above that folder, so the loader can be shown to refuse a file that exists.
TEST(TouchListSkin, PicturesLoadFromTheSkinFolderOnly) {
    testing_support::TempDevice device;
    testing_support::TestRegistry registry;
    registry.SetString(L"Software\\Apps\\Vendra Explorer", L"InstallDir", L"\\Program Files\\Vendra Explorer");
    device.MakeFolder(L"\\Program Files\\Vendra Explorer\\Skins");
    device.WriteFile(L"\\Program Files\\Vendra Explorer\\Skins\\row.bmp", TwoPixelBitmap());
    device.WriteFile(L"\\Program Files\\Vendra Explorer\\outside.bmp", TwoPixelBitmap());
    const std::wstring folder = SkinFolder(ShellInstance());
    ASSERT_EQ(folder, L"\\Program Files\\Vendra Explorer\\Skins\\");

    const SkinImageLoader loader = SkinFolderImageLoader(folder);
    const auto image = loader(L"row.bmp");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
    // The loader caches by name: a second request gives the same pointer.
    EXPECT_EQ(loader(L"row.bmp"), image) << "named twice, loaded once";
    EXPECT_FALSE(loader(L"..\\outside.bmp")) << "the file exists, but outside the skin folder";
    EXPECT_FALSE(loader(L"missing.bmp"));

    // With a loader, "img:" values resolve through the folder rule. BkgndRow takes the cached
    // picture, while StrippedRow's outside name is refused, so only 1 slot counts.
    SkinText skin("[ListControl]\nBkgndRow=img:row.bmp\nStrippedRow=img:..\\outside.bmp\n");
    SkinTables tables;
    const SkinFill before = *tables.list.Find(listslot::kStripedRow);
    EXPECT_EQ(ApplySkin(skin, "ListControl", tables, loader), 1);
    EXPECT_EQ(tables.list.Find(listslot::kRow)->image, image);
    EXPECT_EQ(tables.list.Find(listslot::kStripedRow)->image, nullptr);
    // A refused picture changes neither the slot's image nor its colour.
    EXPECT_EQ(tables.list.Colour(listslot::kStripedRow), before.colour);
}

} // namespace
} // namespace shell
