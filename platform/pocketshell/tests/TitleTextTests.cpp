// The title bar's caption: a path too long for the bar keeps its end, measured with the bar's own font
// on the QVGA bar (26 pixels, 96 DPI) and the VGA one (52 pixels, 192 DPI).
#include "pocketshell/PocketShell.h"
#include "pocketshell/TitleText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The character FitCaption puts in front of what it keeps.
constexpr wchar_t kEllipsis = L'\x2026';

// Mirrors the title bar's painting: a memory DC holding the title font at the bar's height, and
// the width Paint leaves after a third of the height on each side. Scale 1 gives height 26 and
// width 240-16 = 224; scale 2 gives 52 and 480-34 = 446.
struct Bar {
    explicit Bar(int scale)
        : height(platform::kTaskBarHeight * scale), width(240 * scale - 2 * (height / 3)),
          dc(CreateCompatibleDC(nullptr)), font(platform::CreateTitleFont(height)),
          old(SelectObject(dc, font)) {}
    ~Bar() {
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }
    int Width(const std::wstring& text) const {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    int height, width;
    HDC dc;
    HFONT font;
    HGDIOBJ old;
};

class TitleCaption : public testing::TestWithParam<int> {};

TEST_P(TitleCaption, ALongPathKeepsItsFolderAndAsManyFoldersBeforeItAsFit) {
    const Bar bar(GetParam());
    const std::wstring path = L"\\My Documents\\Pictures from the trip\\2024 Summer holiday\\Beach";
    // This guards the premise: a path that already fits would test nothing.
    ASSERT_GT(bar.Width(path), bar.width) << "the case must be too wide for the bar";
    const std::wstring fitted = platform::FitCaption(bar.dc, path, bar.width);
    ASSERT_GE(fitted.size(), 2u);
    EXPECT_EQ(fitted[0], kEllipsis);
    EXPECT_EQ(fitted[1], L'\\') << "whole folders give way";
    EXPECT_LE(bar.Width(fitted), bar.width);
    // What follows the ellipsis is exactly the end of the path.
    EXPECT_EQ(path.substr(path.size() - (fitted.size() - 1)), fitted.substr(1)) << "the end stays whole";
    // One folder more would not fit.
    const size_t cut = path.size() - (fitted.size() - 1);
    const size_t previous = path.find_last_of(L'\\', cut - 1);
    EXPECT_GT(bar.Width(kEllipsis + path.substr(previous)), bar.width);
}

TEST_P(TitleCaption, ANameWiderThanTheBarKeepsItsLastCharacters) {
    const Bar bar(GetParam());
    // 120 W's make the last name alone wider than the bar at both scales, forcing the
    // character-by-character stage.
    const std::wstring name(120, L'W');
    const std::wstring path = L"\\My Documents\\" + name + L"end";
    const std::wstring fitted = platform::FitCaption(bar.dc, path, bar.width);
    EXPECT_EQ(fitted[0], kEllipsis);
    EXPECT_LE(bar.Width(fitted), bar.width);
    EXPECT_EQ(fitted.substr(fitted.size() - 4), L"Wend");
    // Adding back one more character would overflow, so the fit drops no more than it must.
    EXPECT_GT(bar.Width(fitted + L"W"), bar.width) << "no more of the name is dropped than needed";
}

TEST_P(TitleCaption, WhatFitsAndCaptionsThatAreNoPathStayWhole) {
    const Bar bar(GetParam());
    // Three cases stay whole: a path that fits, a lone backslash, and a long caption with no
    // backslash.
    for (const std::wstring& caption :
         {std::wstring(L"\\My Documents\\Photos"), std::wstring(L"\\"),
          std::wstring(L"A caption far too long for the bar, which cuts it at its end")})
        EXPECT_EQ(platform::FitCaption(bar.dc, caption, bar.width), caption);
}

// Runs each case on both bars, named by their screens.
INSTANTIATE_TEST_SUITE_P(Screens, TitleCaption, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? "Qvga" : "Vga";
                         });

} // namespace
