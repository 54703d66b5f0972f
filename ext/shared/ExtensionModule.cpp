// Extension registration.
#include "ExtensionModule.h"
#include "module/Module.h"
#include "registry/RegistryKey.h"
#include "vshell/Exports.h"

#include <string>

namespace extension {
namespace {

// A negative value means the entry is not written, and it still counts as success, so the chain of
// writes goes on.
bool WriteDword(platform::RegistryKey& key, const wchar_t* name, int value) {
    return value < 0 || key.WriteDword(name, static_cast<DWORD>(value));
}

} // namespace

// Works under HKLM\keyPath. Uninstalling opens the existing key and deletes the subkey. Installing
// opens or creates the subkey and writes the module path and the DWORD values; the && chain stops
// at the first failed write. Returns 0 or -1, and -1 for a null path.
HRESULT InstallExtension(const wchar_t* keyPath, BOOL install, const Registration& registration, HMODULE module) {
    if (!keyPath) return -1;
    platform::RegistryKey key(HKEY_LOCAL_MACHINE, keyPath);
    if (!install)
        return key.OpenExisting(nullptr, KEY_ALL_ACCESS) && key.DeleteSubKey(registration.subkey) ? 0 : -1;
    if (!key.Open(registration.subkey, true)) return -1;
    const std::wstring file = platform::ModuleFileName(module);
    const bool ok = !file.empty() && WriteDword(key, L"Active", registration.active) &&
                    key.WriteString(L"Library", file.c_str()) &&
                    WriteDword(key, L"PidlTypeMask", static_cast<int>(registration.pidlTypeMask)) &&
                    WriteDword(key, L"DetailedViewOnly", registration.detailedViewOnly) &&
                    WriteDword(key, L"Visible", registration.visible);
    return ok ? 0 : -1;
}

ShellAllocator* Allocator() {
    // The allocator is fetched once, on the first call, through a function-local static. Later
    // calls return the same pointer, even if the fetch gave none.
    static ShellAllocator* allocator = [] {
        ShellAllocator* fetched = nullptr;
        VShellGetMalloc(&fetched);
        return fetched;
    }();
    return allocator;
}

} // namespace extension
