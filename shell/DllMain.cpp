// Entry point of VFileShell.dll.
#include "core/ShellModule.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        shell::AttachModule(instance);
        break;
    case DLL_PROCESS_DETACH:
        // When the process ends the system reclaims everything; freeing libraries now is unsafe.
        if (!reserved) shell::DetachModule();
        break;
    }
    return TRUE;
}
