// Checks of names that become file names.
#include "ItemNames.h"
#include "device/FileNames.h"

namespace shell {

bool IsPlainItemName(const wchar_t* name) { return name && platform::IsStorableName(name); }
std::vector<std::wstring> SplitItemPath(const std::wstring& path) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace shell
