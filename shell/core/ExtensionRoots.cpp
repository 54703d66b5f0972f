// Roots of already loaded extensions.
#include "ExtensionRoots.h"
#include "module/Module.h"
#include "vshell/Extension.h"

namespace shell {

std::vector<PIDL> LoadedExtensionRoots() {
    std::vector<PIDL> roots;
    for (const wchar_t* name : {L"VRegShell.dll", L"VFtpShell.dll", L"VWebDav.dll"}) {
        // GetModuleHandleW only finds a module already in the process, so nothing is loaded here.
        HMODULE module = GetModuleHandleW(name);
        auto getRoot = platform::GetProc<VShellGetRootProc>(module, "VShellGetRoot");
        PIDL root = nullptr;
        // A root is kept only on a non-negative result and a non-null item, so the vector may be
        // empty.
        if (getRoot && getRoot(&root) >= 0 && root) roots.push_back(root);
    }
    return roots;
}

} // namespace shell
