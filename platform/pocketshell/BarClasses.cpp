// Window classes of the stand-in's bars.
#include "pocketshell/BarClasses.h"

namespace platform {

HINSTANCE PocketShellModule() {
    HMODULE module = nullptr;
    // Looking up the module from this function's own address finds whichever library or program
    // this code is linked into. UNCHANGED_REFCOUNT means the handle needs no FreeLibrary.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&PocketShellModule), &module);
    return module;
}

bool RegisterBarClass(const wchar_t* name, WNDPROC procedure) {
    HINSTANCE module = PocketShellModule();
    WNDCLASSW existing;
    // An existing class counts as success, so each bar can call this every time it is created.
    if (GetClassInfoW(module, name, &existing)) return true;
    WNDCLASSW cls = {};
    cls.lpfnWndProc = procedure;
    cls.hInstance = module;
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.lpszClassName = name;
    return RegisterClassW(&cls) != 0;
}

} // namespace platform
