// A skin is a file anyone can hand the user: damaged skins (bytes flipped, cut, doubled, lines
// without "=", brackets without an end, very long values) are read without a crash or a hang, set
// only slots that exist, and every picture they name goes through the skin folder's rule.
#include "list/SkinImages.h"
#include "list/SkinSections.h"
#include "list/SkinText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace shell {
namespace {

const char kSkin[] = "; a skin\r\n"
                     "[ListControl]\r\n"
                     "Background=#010101\r\n"
                     "Text=sysColor(8)\r\n"
                     "BkgndFocused=rgb(1-2-3), gradiendH:#FFFFFF, border:#000000\r\n"
                     "StrippedRow=img:rows\\stripe.bmp\r\n"
                     "DetailsText=ignore\r\n"
                     "[ListControl.Header]\r\n"
                     "Background=#040404, gradiendHV:rgb(9-9-9)\r\n"
                     "[ListControl.Bar]\r\n"
                     "Scrollbar=#050505\r\n"
                     "Triangel=img:..\\..\\outside.bmp\r\n"
                     "[ListControl.HBar]\r\n"
                     "Text=#090909\r\n";

std::string Mutate(std::string text, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < edits && !text.empty(); ++i) {
        const size_t at = random() % text.size();
        switch (random() % 6) {
        case 0: // a byte replaced by any byte
            text[at] = static_cast<char>(random());
            break;
        case 1: // a byte replaced by one the parser cares about
            text[at] = "[]=,:#()-\r\n\0\\."[random() % 15];
            break;
        case 2: // a cut
            text.erase(at, 1 + random() % 16);
            break;
        case 3: // a piece doubled
            text.insert(at, text.substr(at, 1 + random() % 32));
            break;
        case 4: // a very long value
            text.insert(at, std::string(300 + random() % 3000, "9#,("[random() % 4]));
            break;
        case 5: // the text ends here
            text.resize(at);
            break;
        }
    }
    return text;
}

TEST(TouchListSkinMutation, DamagedSkinsAreReadSafely) {
    std::mt19937 random(20261213);
    // The real loader of a folder that holds nothing, so that every name goes through the folder
    // rule; it asks the file system, so one round in fifty uses it and the rest load no pictures.
    const SkinImageLoader loader = SkinFolderImageLoader(L"\\NoSuchSkin\\");
    for (int round = 0; round < 100000; ++round) {
        SkinText skin(Mutate(kSkin, random));
        SkinTables tables;
        const int set = ApplySkin(skin, "ListControl", tables, round % 50 == 0 ? loader : nullptr);
        ASSERT_GE(set, 0);
        ASSERT_LE(set, 64) << "round " << round;
        ASSERT_EQ(tables.list.Size(), listslot::kCount);
        ASSERT_EQ(tables.verticalBar.Size(), barslot::kCount);
    }
}

} // namespace
} // namespace shell
