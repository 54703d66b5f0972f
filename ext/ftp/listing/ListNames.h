// Which names from a server's listing may become items. A name is used as one component of a path:
// one that holds a separator, a control character or that means the folder itself or its parent
// would let a server make the user read or write somewhere else than the item shown.
#pragma once

#include <stddef.h>

namespace ftp {

// The check runs on the converted UTF-16 name: in multi-byte code pages '\' is a valid trail byte.
bool IsUsableListName(const wchar_t* name, size_t length);

} // namespace ftp
