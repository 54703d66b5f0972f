// The letters strip's groups, their distribution over the slots and the font that fits them.
#include "scrollbar/LetterFont.h"
#include "scrollbar/LetterGroups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

// Covers the items 0 to size − 1; the callback returns pointers into strings that `names` keeps
// alive during the call.
std::vector<LetterSlot> Groups(const std::vector<std::wstring>& names) {
    return BuildLetterGroups(0, static_cast<int>(names.size()) - 1,
                             [&](int index) { return names[static_cast<size_t>(index)].c_str(); });
}

// Joins the slots' letters so a whole slot list can be compared as one string.
std::wstring Letters(const std::vector<LetterSlot>& slots) {
    std::wstring letters;
    for (const LetterSlot& slot : slots) letters += slot.letter;
    return letters;
}

// "(b)" at index 2 joins the A group, which therefore starts at item 1 and holds apple, (b) and
// avocado. "Banana" and "banana split" share the B group from item 4, and C starts at item 6.
TEST(TouchListLetters, SortedNamesGroupByTheirUpperCasedFirstLetter) {
    const auto groups = Groups({L"-first", L"apple", L"(b)", L"avocado", L"Banana", L"banana split", L"cherry"});
    ASSERT_EQ(Letters(groups), L"-ABC") << "a first item below \"0\" starts a group; later ones join";
    EXPECT_EQ(groups[1].first, 1);
    EXPECT_EQ(groups[1].count, 3);
    EXPECT_EQ(groups[2].first, 4);
    EXPECT_EQ(groups[2].count, 2);
    EXPECT_EQ(groups[3].first, 6);
}

// Each of the 60 names starts with a different character, so each would start its own group;
// indexing stops after 45 groups.
TEST(TouchListLetters, AtMost45GroupsAreIndexed) {
    std::vector<std::wstring> names;
    for (int i = 0; i < 60; ++i) names.push_back(std::wstring(1, static_cast<wchar_t>(0x4E00 + i)) + L"文件");
    const auto groups = Groups(names);
    ASSERT_EQ(groups.size(), 45u);
    EXPECT_EQ(groups.back().first, 44);
    EXPECT_EQ(groups.back().count, 1) << "the items after the 46th group's start are not indexed";
}

// Three named groups in 20 slots. The filler letters carry a negative first item, and only A, B
// and C point at items; C's slot holds item 2.
TEST(TouchListLetters, RoomToSpareIsFilledWithTheAlphabet) {
    const auto slots = DistributeLetters(Groups({L"apple", L"Banana", L"cherry"}), 20, false);
    EXPECT_EQ(Letters(slots), L"ABCDEFGHIKLNOQRTUWXZ");
    for (const LetterSlot& slot : slots) {
        const bool named = slot.letter == L'A' || slot.letter == L'B' || slot.letter == L'C';
        EXPECT_EQ(slot.first >= 0, named) << static_cast<char>(slot.letter);
    }
    EXPECT_EQ(slots[2].first, 2);
}

struct DistributionCase {
    const char* name;
    std::vector<LetterSlot> groups;
    int slots;
    bool descending;
    const wchar_t* letters;
};

// In "the smallest inner groups go first", five groups must fit three slots: the ends A and E
// stay, and B and D (one item each) go before C (three). In "two slots keep both ends", B goes
// even though it holds no more than C.
TEST(TouchListLetters, DistributionRemovesFillsAndStops) {
    const DistributionCase cases[] = {
        {"descending runs backwards", {{L'C', 0, 1}, {L'B', 1, 1}, {L'A', 2, 1}}, 6, true, L"ZTNCBA"},
        {"digits fill with digits", {{L'1', 0, 1}, {L'5', 1, 1}}, 8, false, L"01234579"},
        {"leading digits stay in front", {{L'1', 0, 1}, {L'B', 1, 1}, {L'D', 2, 1}}, 6, false, L"1ABDOZ"},
        {"the smallest inner groups go first",
         {{L'A', 0, 5}, {L'B', 5, 1}, {L'C', 6, 3}, {L'D', 9, 1}, {L'E', 10, 4}}, 3, false, L"ACE"},
        {"fewer than three to spare: no filling", {{L'A', 0, 1}, {L'M', 1, 1}}, 4, false, L"AM"},
        {"only Chinese names: no alphabet", {{0x4E2D, 0, 1}, {0x6587, 1, 1}}, 10, false, L"\x4E2D\x6587"},
        {"one slot ends the search", {{L'A', 0, 1}, {L'B', 1, 1}, {L'C', 2, 1}}, 1, false, L"A"},
        {"no slot at all", {{L'A', 0, 1}, {L'B', 1, 1}}, 0, false, L""},
        {"two slots keep both ends", {{L'A', 0, 9}, {L'B', 9, 1}, {L'C', 10, 1}}, 2, false, L"AC"},
    };
    for (const DistributionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Letters(DistributeLetters(c.groups, c.slots, c.descending)), c.letters);
    }
}

// É is placed as E for filling: one filler, A, before it, then G, then the fillers K, P, U and Z
// up to the last slot.
TEST(TouchListLetters, AccentedLettersFillAsTheirBaseLetter) {
    EXPECT_EQ(BaseLetter(L'\x00E9'), L'E'); // é
    EXPECT_EQ(BaseLetter(L'\x00C4'), L'A'); // Ä
    EXPECT_EQ(BaseLetter(L'z'), L'Z');
    const auto slots = DistributeLetters({{L'\x00C9', 0, 2}, {L'G', 2, 1}}, 7, false);
    EXPECT_EQ(Letters(slots), L"A\x00C9" L"GKPUZ") << "É counts as E: three letters from A, one to G";
}

// Each case checks the chosen font height and the slot pitch it leads to; on the double-resolution
// case the font is 28 pixels against a slot of 27.
TEST(TouchListLetters, TheFontShrinksUntilTheSlotsFit) {
    // "Q" is three pixels taller than the character height here.
    const auto measure = [](int height) { return height + 3; };
    struct Case {
        int height, groups, border;
        int font, slot;
    } cases[] = {
        {300, 10, 1, 14, 15}, // room enough: 14B
        {140, 14, 1, 9, 10},  // the pitch (10), shrunk by one
        {100, 30, 1, 9, 10},  // a pitch of 7B or less starts at 10B and stops at 9 pixels
        {80, 14, 1, 9, 10},   // a pitch below 9 pixels starts at 9: no smaller letters
        {600, 10, 2, 28, 27}, // 14B on a double-resolution screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " px, " << c.groups << " groups");
        const LetterFontFit fit = FitLetterFont(c.height, c.groups, c.border, measure);
        EXPECT_EQ(fit.fontHeight, c.font);
        EXPECT_EQ(fit.slotHeight, c.slot);
    }
    // A strip of zero height with a measure that answers 0 is the extreme case for the slot
    // height.
    EXPECT_GE(FitLetterFont(0, 5, 1, [](int) { return 0; }).slotHeight, 1) << "a slot is never empty";
}

} // namespace
} // namespace shell
