// Wildcard matching.
#include "Wildcard.h"

#include <wctype.h>

namespace shell {
namespace {

wchar_t Lower(wchar_t c) { return static_cast<wchar_t>(towlower(c)); }

// Greedy matching that goes back only to the last star: linear in practice, never exponential,
// whatever the number of stars.
bool Match(const wchar_t* pattern, const wchar_t* name) {
    const wchar_t* star = nullptr; // the pattern right after the last star seen
    const wchar_t* resume = name;  // where the name goes on when the last star takes one more character
    while (*name) {
        if (*pattern == L'*') {
            while (*pattern == L'*') ++pattern; // consecutive stars count as one
            if (!*pattern) return true;         // a star at the end takes the rest
            star = pattern;
            resume = name;
        } else if (*pattern && (*pattern == L'?' || *pattern == Lower(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == L'*') ++pattern;
    return !*pattern;
}

} // namespace

bool MatchesPattern(const wchar_t* pattern, const wchar_t* name) {
    return pattern && name && Match(pattern, name);
}

std::vector<std::wstring> ParsePatternList(const wchar_t* list) {
    std::vector<std::wstring> patterns;
    if (!list) return patterns;
    for (const wchar_t* p = list; *p; p += wcslen(p) + 1) {
        std::wstring pattern(p);
        for (auto& c : pattern) c = Lower(c);
        patterns.push_back(pattern);
    }
    return patterns;
}

} // namespace shell
