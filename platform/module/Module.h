// Libraries: where a module's file is, and typed look-up of its exports.
#pragma once

#include <windows.h>
#include <string>

namespace platform {

// The full path of a module's file (null: the program's); empty when it cannot be had whole.
std::wstring ModuleFileName(HMODULE module);
// The folder of a module's file (null: the program's), without a trailing separator; empty when
// it cannot be had.
std::wstring ModuleFolder(HMODULE module);

// The export `name` of `module` as a function pointer of type Proc, or null.
template <typename Proc> Proc GetProc(HMODULE module, const char* name) {
    if (!module) return nullptr;
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace platform
