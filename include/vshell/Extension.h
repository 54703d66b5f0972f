// What every extension library exports, and where extensions register themselves.
#pragma once

#include "vshell/Items.h"

// Modules key under HKEY_LOCAL_MACHINE.
#define VSHELL_MODULES_KEY L"Software\\Vendra\\Explorer\\Modules"

extern "C" {
// Install (flag non-zero): write the registration values under keyPath\<subkey>; uninstall (0):
// delete the subkey. 0 on success, -1 on failure (a null path fails at once).
typedef HRESULT (*VShellInstallProc)(const wchar_t* keyPath, BOOL install);
// A new root item named "\"; the caller owns it and frees it as any heap item.
typedef HRESULT (*VShellGetRootProc)(PIDL* root);
// The contract version the extension was built for: 700 or 800.
typedef DWORD (*VShellGetVersionProc)();
}
