// What the stand-in's own windows share: the module they belong to (the library or program that
// links the platform layer) and the registration of their window classes.
#pragma once

#include <windows.h>

namespace platform {

HINSTANCE PocketShellModule();
// Registers a class of PocketShellModule() with an arrow cursor, once; true when it exists.
bool RegisterBarClass(const wchar_t* name, WNDPROC procedure);

} // namespace platform
