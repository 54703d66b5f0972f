// The archive module's exports and its load and unload.
#include "ArchiveRegistry.h"
#include "ColumnProvider.h"
#include "ExtensionModule.h"
#include "Language.h"
#include "TemporaryFolder.h"
#include "ZipItemHandler.h"
#include "vshell/Extension.h"

namespace {

HMODULE g_module = nullptr;
bool g_destroyed = false;
const wchar_t* const kExtensions[] = {L".zip", nullptr};

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
        // Built-in texts are English; LangID under Software\Vendra\Explorer picks another language
        // from Lang\VZipShell.<id>.mui beside the library.
        common::LoadLanguageModule(instance, L"Explorer", L"Lang\\VZipShell", 0x0409);
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        // Unloaded without VShellDestroyModule: extracted copies still go.
        if (!g_destroyed) zipshell::RemoveTemporaryFolder();
        // When the process ends the system reclaims the language module; freeing it then is unsafe.
        common::UnloadLanguageModule();
    }
    return TRUE;
}

__declspec(dllexport) HRESULT VShellInstall(const wchar_t* keyPath, BOOL install) {
    const extension::Registration registration{L"ZIPShell", -1, 64, -1, 0};
    return extension::InstallExtension(keyPath, install, registration, g_module);
}

__declspec(dllexport) DWORD VShellGetVersion() { return 700; }

__declspec(dllexport) ItemHandler* VShellGetZipFolder() { return zipshell::TheHandler(); }

__declspec(dllexport) HRESULT VShellGetZipExtensions(const wchar_t* const** table) {
    if (table) *table = kExtensions;
    return 0;
}

// 1 when the archive's file is free (nothing open, or closed now); 0 while it is in use.
__declspec(dllexport) int VShellDettachDecmp(const wchar_t* path) {
    if (!path) return 1;
    return zipshell::TheRegistry().Dettach(path) ? 1 : 0;
}

__declspec(dllexport) HRESULT VShellDestroyModule() {
    zipshell::TheRegistry().DestroyAll();
    zipshell::RemoveTemporaryFolder();
    g_destroyed = true;
    return 0;
}

} // extern "C"
