// Checks of names that become file names.
#include "ItemNames.h"

#include <wchar.h>
#include <wctype.h>

namespace shell {
namespace {

// The platform opens these names (with any extension) as devices, not files.
bool IsDeviceName(const wchar_t* name) {
    size_t base = 0;
    while (name[base] && name[base] != L'.') ++base;
    static const wchar_t* const kPlain[] = {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$"};
    for (const wchar_t* device : kPlain)
        if (base == wcslen(device) && _wcsnicmp(name, device, base) == 0) return true;
    if (base == 4 && (_wcsnicmp(name, L"com", 3) == 0 || _wcsnicmp(name, L"lpt", 3) == 0) && iswdigit(name[3]))
        return true;
    return false;
}

} // namespace

bool IsPlainItemName(const wchar_t* name) {
    if (!name || !name[0]) return false;
    if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0) return false;
    for (const wchar_t* c = name; *c; ++c)
        if (*c < 0x20 || wcschr(L"\\/:<>\"|?*", *c)) return false;
    // A trailing dot or blank is dropped by the platform: "a." would write over "a".
    const wchar_t last = name[wcslen(name) - 1];
    if (last == L'.' || last == L' ') return false;
    return !IsDeviceName(name);
}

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
