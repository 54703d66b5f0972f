// Entry point of VFileShell.dll.
#include "core/ShellModule.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        shell::AttachModule(instance);
        break;
    case DLL_PROCESS_DETACH:
        shell::DetachModule();
        break;
    }
    return TRUE;
}
