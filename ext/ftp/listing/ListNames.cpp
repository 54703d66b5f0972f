/*
 * Accepts a name only when it is non-empty, is neither "." nor "..", and holds no control
 * character, DEL, '/' or '\'.
 */
#include "listing/ListNames.h"

namespace ftp {

bool IsUsableListName(const wchar_t* name, size_t length) {
    if (name == nullptr || length == 0) return false;
    if (name[0] == L'.' && (length == 1 || (length == 2 && name[1] == L'.'))) return false;
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = name[i];
        if (c < 0x20 || c == 0x7F || c == L'/' || c == L'\\') return false;
    }
    return true;
}

} // namespace ftp
