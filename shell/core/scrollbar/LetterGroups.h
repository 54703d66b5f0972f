// The letters strip's content: the groups of a list sorted by name (one per first letter) and their
// distribution over the slots the strip has room for. Pure logic.
#pragma once

#include <functional>
#include <vector>

namespace shell {

struct LetterSlot {
    wchar_t letter = 0;
    int first = -1; // the first item of the group; -1 for a filler letter
    int count = 0;
};

constexpr int kMaxLetterGroups = 45;

// Walks items first..last (names from `nameOf`, which may answer null): consecutive items with the
// same upper-cased first character form a group; an item starting below "0" joins the group before
// it (a first item never does). At most kMaxLetterGroups groups: the items after the start of the
// 46th are not indexed.
std::vector<LetterSlot> BuildLetterGroups(int first, int last, const std::function<const wchar_t*(int)>& nameOf);

// The letter a group letter fills as: accents removed, upper-cased.
wchar_t BaseLetter(wchar_t letter);

// Fits the groups to `slots`: with too many, the group with the fewest items (the first of equal
// ones, never the first or last group) goes until they fit; with three or more slots to spare, the
// alphabet ("0".."9" when both ends are digits, else "A".."Z", backwards when descending) is filled
// in: its ends where missing, then the middle of the widest gap until the slots or the gaps run out.
// With fewer than two slots only as many groups as slots remain, from the first.
std::vector<LetterSlot> DistributeLetters(std::vector<LetterSlot> groups, int slots, bool descending);

} // namespace shell
