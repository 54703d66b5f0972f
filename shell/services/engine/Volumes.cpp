// Volumes and places of paths.
#include "engine/Volumes.h"
#include "device/Device.h"
#include "vshell/Types.h"

#include <wchar.h>

namespace shell {
namespace {

// Case-insensitive prefix test; checking the sizes first makes a prefix longer than the text fail
// without any compare.
bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() && _wcsnicmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

} // namespace

std::wstring VolumeOf(const std::wstring& path) {
    // Only rooted paths can name a volume, and anything else counts as own storage (""). For
    // "\Storage Card\b.txt", `first` is "\Storage Card", and the result is "Storage Card" only if
    // it carries kAttrTemporary. With no second backslash, `find` gives npos and the whole path is
    // taken.
    if (path.size() < 2 || path[0] != L'\\') return {};
    const size_t end = path.find(L'\\', 1);
    const std::wstring first = path.substr(0, end);
    const DWORD attributes = platform::DevGetAttributes(first.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & kAttrTemporary)) return {};
    return first.substr(1);
}

bool OnSameVolume(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(VolumeOf(a).c_str(), VolumeOf(b).c_str()) == 0;
}

bool IsSameOrInside(const std::wstring& path, const std::wstring& folder) {
    if (!StartsWith(path, folder)) return false;
    if (path.size() == folder.size()) return true;
    // The character after the prefix must be a separator: "\a\bc" starts with "\a\b" but continues
    // with 'c', so it is not inside. A folder that ends in "\" already supplies the boundary.
    return folder.back() == L'\\' || path[folder.size()] == L'\\';
}

SelectionPlace PlaceOf(const std::wstring& item, const std::wstring& destinationFolder) {
    if (item.empty()) return SelectionPlace::Elsewhere;
    // The added "\" keeps item "\d\sub" from matching a destination such as "\d\subway\".
    const std::wstring itemFolder = item.back() == L'\\' ? item : item + L'\\';
    if (StartsWith(destinationFolder, itemFolder)) return SelectionPlace::ContainsDestination;
    if (StartsWith(item, destinationFolder) &&
        item.find(L'\\', destinationFolder.size()) == std::wstring::npos &&
        item.size() > destinationFolder.size())
        return SelectionPlace::InDestination;
    return SelectionPlace::Elsewhere;
}

} // namespace shell
