// The filter's matching: a walk over the pattern keeping the set of name positions reached, so that
// a pattern of many "*" costs pattern × name steps, never more.
#include "NameFilter.h"

#include <windows.h>

#include <stdint.h>

#include <vector>

namespace shell {

namespace {

// Lower case of every UTF-16 unit, made once with one call to the platform: the runtime's towlower
// costs a locale lookup per call, and a filter over 100,000 names makes millions of comparisons.
const wchar_t* LowerTable() {
    static const wchar_t* table = [] {
        auto* made = new wchar_t[65536];
        for (int i = 0; i < 65536; ++i) made[i] = static_cast<wchar_t>(i);
        made[0] = 1; // CharLowerBuffW takes a length, but keep the table free of a terminator anyway
        CharLowerBuffW(made + 1, 65535);
        made[0] = 0;
        // Surrogate halves are not letters: keep them as they are.
        for (int i = 0xD800; i < 0xE000; ++i) made[i] = static_cast<wchar_t>(i);
        return made;
    }();
    return table;
}

bool SameLetter(wchar_t a, wchar_t b) {
    if (a == b) return true;
    const wchar_t* lower = LowerTable();
    return lower[static_cast<uint16_t>(a)] == lower[static_cast<uint16_t>(b)];
}

// The shortest prefix of `name` that `pattern` (without a leading "*") matches, or -1.
int ShortestPrefix(std::wstring_view pattern, std::wstring_view name) {
    const size_t n = name.size();
    std::vector<char> reached(n + 1, 0), next(n + 1, 0);
    reached[0] = 1;
    for (wchar_t p : pattern) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        if (p == L'*') {
            // Any run: every position at or after the first reached one.
            bool on = false;
            for (size_t i = 0; i <= n; ++i) {
                on = on || reached[i];
                next[i] = on;
                any = any || on;
            }
        } else {
            for (size_t i = 0; i < n; ++i) {
                if (reached[i] && (p == L'?' || SameLetter(p, name[i]))) next[i + 1] = 1, any = true;
            }
        }
        if (!any) return -1;
        reached.swap(next);
    }
    for (size_t i = 0; i <= n; ++i)
        if (reached[i]) return static_cast<int>(i);
    return -1;
}

} // namespace

bool MatchName(std::wstring_view filter, std::wstring_view name, NameMatch* match) {
    size_t stars = 0;
    while (stars < filter.size() && filter[stars] == L'*') ++stars;
    const std::wstring_view rest = filter.substr(stars);
    const size_t lastStart = stars ? name.size() : 0;
    // Plain text, the usual filter: compare directly, without the walk's bookkeeping.
    if (rest.find_first_of(L"*?") == std::wstring_view::npos) {
        for (size_t start = 0; start <= lastStart && start + rest.size() <= name.size(); ++start) {
            size_t i = 0;
            while (i < rest.size() && SameLetter(rest[i], name[start + i])) ++i;
            if (i < rest.size()) continue;
            if (match) *match = {static_cast<int>(start), static_cast<int>(rest.size())};
            return true;
        }
        return false;
    }
    for (size_t start = 0; start <= lastStart; ++start) {
        const int length = ShortestPrefix(rest, name.substr(start));
        if (length < 0) continue;
        if (match) *match = {static_cast<int>(start), length};
        return true;
    }
    return false;
}

} // namespace shell
