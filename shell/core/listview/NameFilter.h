// Type-to-filter matching: a filter matches a name from its start (not to its end), characters
// compare ignoring case, "?" is any one character and "*" any run; a leading "*" lets the match
// start anywhere. The matched part is what the list highlights.
#pragma once

#include <string_view>

namespace shell {

struct NameMatch {
    int start = 0;
    int length = 0;
};

// True when `filter` matches `name`; `match` receives the earliest start and the shortest matched
// part there. An empty filter matches everything with an empty part.
bool MatchName(std::wstring_view filter, std::wstring_view name, NameMatch* match);

} // namespace shell
