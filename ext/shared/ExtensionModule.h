// What every extension library shares: its registration under the modules key (VShellInstall) and
// the allocator it takes from the shell library at load.
#pragma once

#include "vshell/Memory.h"

namespace extension {

// One extension's registration values; a negative number means the value is not written.
struct Registration {
    const wchar_t* subkey;
    int active;
    DWORD pidlTypeMask;
    int detailedViewOnly;
    int visible;
};

// Install (install != 0): open or create `keyPath` under HKEY_LOCAL_MACHINE, create the subkey and
// write Active, Library (the module's file name), PidlTypeMask, DetailedViewOnly and Visible, in this
// order, skipping the values not written. Uninstall: delete the subkey. 0 on success, -1 on failure
// (a null path, a key that cannot be made, a value that cannot be written, a subkey that is not there).
HRESULT InstallExtension(const wchar_t* keyPath, BOOL install, const Registration& registration, HMODULE module);

// The shell's allocator, fetched once at load (VShellGetMalloc).
ShellAllocator* Allocator();

} // namespace extension
