// A stand-in extension library (built as VFtpShell.dll in its own folder): registers itself and hands
// out a root of a fake namespace of type 0x30.
#include "ExtensionModule.h"
#include "FakeNamespace.h"

namespace {

HMODULE g_module = nullptr;
fake::FakeNamespace* g_namespace = nullptr;
const extension::Registration kRegistration = {L"My FTP Locations", 1, 48, -1, 1};

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

extern "C" {

__declspec(dllexport) HRESULT VShellInstall(const wchar_t* keyPath, BOOL install) {
    return extension::InstallExtension(keyPath, install, kRegistration, g_module);
}

__declspec(dllexport) HRESULT VShellGetRoot(PIDL* root) {
    if (!root) return -1;
    if (!g_namespace) {
        g_namespace = new fake::FakeNamespace(kKindFtp);
        g_namespace->AddFile(L"\\pub\\readme.txt", "remote");
    }
    *root = g_namespace->MakeItem(L"\\");
    return *root ? 0 : -1;
}

__declspec(dllexport) DWORD VShellGetVersion() { return 800; }

} // extern "C"
