// Letter groups and their slots.
#include "LetterGroups.h"

#include <windows.h>

#include <algorithm>
#include <stdlib.h>

namespace shell {

namespace {

wchar_t Upper(wchar_t letter) {
    return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<wchar_t*>(static_cast<ULONG_PTR>(letter)))));
}

struct Alphabet {
    wchar_t low;
    wchar_t high;
    bool Has(wchar_t letter) const { return letter >= low && letter <= high; }
};

// Letters missing between two neighbours of the alphabet, or -1 when either is not of it.
int Gap(const Alphabet& alphabet, const LetterSlot& a, const LetterSlot& b) {
    const wchar_t x = BaseLetter(a.letter), y = BaseLetter(b.letter);
    if (!alphabet.Has(x) || !alphabet.Has(y)) return -1;
    return std::max(abs(x - y) - 1, 0);
}

void Fill(std::vector<LetterSlot>& slots, int available, bool descending) {
    const bool digits = iswdigit(BaseLetter(slots.front().letter)) && iswdigit(BaseLetter(slots.back().letter));
    const Alphabet alphabet = digits ? Alphabet{L'0', L'9'} : Alphabet{L'A', L'Z'};
    const wchar_t firstLetter = descending ? alphabet.high : alphabet.low;
    const wchar_t lastLetter = descending ? alphabet.low : alphabet.high;

    // Leading groups outside the alphabet (digits, symbols) stay in front of the filling.
    size_t firstOf = 0;
    while (firstOf < slots.size() && !alphabet.Has(BaseLetter(slots[firstOf].letter))) ++firstOf;
    size_t lastOf = slots.size();
    // A list without a letter of the alphabet (all Chinese names, say) gets no alphabet either.
    if (firstOf == slots.size()) return;
    while (lastOf > firstOf && !alphabet.Has(BaseLetter(slots[lastOf - 1].letter))) --lastOf;
    if (static_cast<int>(slots.size()) < available && BaseLetter(slots[firstOf].letter) != firstLetter) {
        slots.insert(slots.begin() + static_cast<long>(firstOf), LetterSlot{firstLetter, -1, 0});
        ++lastOf;
    }
    if (static_cast<int>(slots.size()) < available && BaseLetter(slots[lastOf - 1].letter) != lastLetter) {
        slots.insert(slots.begin() + static_cast<long>(lastOf), LetterSlot{lastLetter, -1, 0});
    }
    while (static_cast<int>(slots.size()) < available) {
        int widest = 0;
        size_t at = 0;
        for (size_t i = 0; i + 1 < slots.size(); ++i) {
            const int gap = Gap(alphabet, slots[i], slots[i + 1]);
            if (gap > widest) widest = gap, at = i;
        }
        if (widest == 0) break;
        const wchar_t lower = std::min(BaseLetter(slots[at].letter), BaseLetter(slots[at + 1].letter));
        slots.insert(slots.begin() + static_cast<long>(at) + 1,
                     LetterSlot{static_cast<wchar_t>(lower + (widest + 1) / 2), -1, 0});
    }
}

} // namespace

wchar_t BaseLetter(wchar_t letter) {
    wchar_t decomposed[8] = {};
    const wchar_t source[2] = {letter, 0};
    if (FoldStringW(MAP_COMPOSITE, source, 1, decomposed, 8) > 0 && decomposed[0]) letter = decomposed[0];
    return Upper(letter);
}

std::vector<LetterSlot> BuildLetterGroups(int first, int last, const std::function<const wchar_t*(int)>& nameOf) {
    std::vector<LetterSlot> groups;
    wchar_t previous = 0;
    for (int index = first; index <= last; ++index) {
        const wchar_t* name = nameOf(index);
        const wchar_t character = name ? name[0] : 0;
        // Runs of the same first character are the common case in a sorted list: no case mapping.
        if (!groups.empty() && (character < L'0' || character == previous)) {
            ++groups.back().count;
            continue;
        }
        previous = character;
        const wchar_t letter = Upper(character);
        if (!groups.empty() && groups.back().letter == letter) {
            ++groups.back().count;
            continue;
        }
        if (static_cast<int>(groups.size()) == kMaxLetterGroups) break;
        groups.push_back({letter, index, 1});
    }
    return groups;
}

std::vector<LetterSlot> DistributeLetters(std::vector<LetterSlot> groups, int slots, bool descending) {
    if (groups.empty()) return groups;
    if (slots < 2) {
        // No inner group to give up: keep what fits from the front instead of searching for ever.
        groups.resize(static_cast<size_t>(std::max(slots, 0)));
        return groups;
    }
    while (static_cast<int>(groups.size()) > slots) {
        size_t smallest = 1;
        for (size_t i = 2; i + 1 < groups.size(); ++i) {
            if (groups[i].count < groups[smallest].count) smallest = i;
        }
        groups.erase(groups.begin() + static_cast<long>(smallest));
    }
    if (slots - static_cast<int>(groups.size()) >= 3) Fill(groups, slots, descending);
    return groups;
}

} // namespace shell
