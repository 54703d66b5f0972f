// Checks of names that become file names.
#include "ItemNames.h"
#include "device/FileNames.h"

#include <string_view>

namespace shell {

// Null is rejected here, so platform::IsStorableName is only ever given a real string.
bool IsPlainItemName(const wchar_t* name) { return name && platform::IsStorableName(name); }
// Each piece between separators goes to IsStorableName, including the empty piece a leading,
// trailing or doubled "\" produces. The first piece it rejects ends the check.
bool IsPlainRelativePath(const wchar_t* path) {
    if (!path || !path[0]) return false;
    const std::wstring_view all(path);
    size_t start = 0;
    for (;;) {
        const size_t end = all.find(L'\\', start);
        if (!platform::IsStorableName(all.substr(start, end == std::wstring_view::npos ? all.npos : end - start)))
            return false;
        if (end == std::wstring_view::npos) return true;
        start = end + 1;
    }
}

// For example, "\a\\b\" gives {"a", "b"}, and an empty path gives an empty vector.
std::vector<std::wstring> SplitItemPath(const std::wstring& path) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    // The "<=" lets the piece after the last separator be reached. On that pass find returns npos,
    // so end becomes the size.
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace shell
