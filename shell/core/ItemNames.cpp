// Checks of names that become file names.
#include "ItemNames.h"

#include <wchar.h>

namespace shell {

bool IsPlainItemName(const wchar_t* name) {
    if (!name || !name[0]) return false;
    if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0) return false;
    for (const wchar_t* c = name; *c; ++c)
        if (*c < 0x20 || *c == L'\\' || *c == L'/' || *c == L':') return false;
    return true;
}

} // namespace shell
