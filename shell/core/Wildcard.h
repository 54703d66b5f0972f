// Wildcard patterns of enumerations: "?" matches one character, "*" any run.
#pragma once

#include <string>
#include <vector>

namespace shell {

// True when `name` matches `pattern`; the pattern is lower case, the name's characters are lowered
// for the comparison.
bool MatchesPattern(const wchar_t* pattern, const wchar_t* name);

// The patterns of a NUL-separated list that ends with an empty string, as lower-case copies (the
// caller's list is never changed).
std::vector<std::wstring> ParsePatternList(const wchar_t* list);

} // namespace shell
