// Typed look-up of a library's exports.
#pragma once

#include <windows.h>

namespace platform {

// The export `name` of `module` as a function pointer of type Proc, or null.
template <typename Proc> Proc GetProc(HMODULE module, const char* name) {
    if (!module) return nullptr;
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace platform
