// Wildcard matching.
#include "Wildcard.h"

#include <wctype.h>

namespace shell {
namespace {

wchar_t Lower(wchar_t c) { return static_cast<wchar_t>(towlower(c)); }

bool Match(const wchar_t* pattern, const wchar_t* name) {
    while (*pattern) {
        if (*pattern == L'*') {
            while (*pattern == L'*') ++pattern; // consecutive stars count as one
            if (!*pattern) return true;         // a star at the end takes the rest
            // A star followed by text without further stars: that text must end the name.
            if (!wcschr(pattern, L'*')) {
                const size_t tail = wcslen(pattern), left = wcslen(name);
                if (tail > left) return false;
                for (const wchar_t *p = pattern, *n = name + left - tail; *p; ++p, ++n)
                    if (*p != L'?' && *p != Lower(*n)) return false;
                return true;
            }
            // Otherwise try every position where the next pattern character can match.
            for (; *name; ++name)
                if ((*pattern == L'?' || *pattern == Lower(*name)) && Match(pattern, name)) return true;
            return false;
        }
        if (!*name) return false;
        if (*pattern != L'?' && *pattern != Lower(*name)) return false;
        ++pattern;
        ++name;
    }
    return !*name;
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
