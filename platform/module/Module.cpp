// Module file names.
#include "module/Module.h"

namespace platform {

std::wstring ModuleFileName(HMODULE module) {
    wchar_t path[MAX_PATH];
    // A path that fills the buffer was cut: a folder taken from it would be another folder.
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return length && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

std::wstring ModuleFolder(HMODULE module) {
    std::wstring folder = ModuleFileName(module);
    const size_t slash = folder.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    folder.resize(slash);
    return folder;
}

} // namespace platform
