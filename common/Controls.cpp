// Registration of the skinned controls.
#include "Controls.h"
#include "Language.h"

namespace common {

WNDPROC ProgressWindowProc();
WNDPROC WebLinkWindowProc();

namespace {

// The module that owns the classes: the own instance when one is set, otherwise the module holding
// this code, found from this function's address without changing its reference count.
HINSTANCE ClassInstance() {
    if (OwnInstance()) return OwnInstance();
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ClassInstance), &module);
    return module;
}

// A name already registered with that module counts as success, so each class is registered at
// most once however often this runs; cbWndExtra gives every window one pointer-sized slot.
bool Register(const wchar_t* name, WNDPROC procedure, UINT style, HBRUSH background) {
    WNDCLASSW existing;
    if (GetClassInfoW(ClassInstance(), name, &existing)) return true;
    WNDCLASSW cls = {};
    cls.style = style;
    cls.lpfnWndProc = procedure;
    cls.cbWndExtra = sizeof(void*);
    cls.hInstance = ClassInstance();
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = background;
    cls.lpszClassName = name;
    return RegisterClassW(&cls) != 0;
}

} // namespace

bool RegisterControlClasses(UINT which) {
    bool ok = true;
    // Each requested class is tried even after an earlier one failed; the result is false when any
    // of them failed.
    if (which & kRegisterProgress) ok = Register(kProgressClass, ProgressWindowProc(), CS_HREDRAW | CS_VREDRAW, nullptr) && ok;
    if (which & kRegisterWebLink)
        ok = Register(kWebLinkClass, WebLinkWindowProc(), 0, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)) && ok;
    return ok;
}

void UnregisterControlClasses() {
    UnregisterClassW(kProgressClass, ClassInstance());
    UnregisterClassW(kWebLinkClass, ClassInstance());
    UnregisterClassW(L"VTouchListCtrl", ClassInstance());
}

} // namespace common
