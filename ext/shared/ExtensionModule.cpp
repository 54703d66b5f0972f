// Extension registration.
#include "ExtensionModule.h"
#include "vshell/Exports.h"

#include <string>

namespace extension {
namespace {

bool WriteDword(HKEY key, const wchar_t* name, int value) {
    if (value < 0) return true;
    const DWORD data = static_cast<DWORD>(value);
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data)) == ERROR_SUCCESS;
}

} // namespace

HRESULT InstallExtension(const wchar_t* keyPath, BOOL install, const Registration& registration, HMODULE module) {
    if (!keyPath) return -1;
    if (!install) {
        HKEY modules;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS, &modules) != ERROR_SUCCESS) return -1;
        const LONG result = RegDeleteTreeW(modules, registration.subkey);
        RegCloseKey(modules);
        return result == ERROR_SUCCESS ? 0 : -1;
    }
    HKEY modules, key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &modules, nullptr) !=
        ERROR_SUCCESS)
        return -1;
    const LONG created = RegCreateKeyExW(modules, registration.subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(modules);
    if (created != ERROR_SUCCESS) return -1;
    wchar_t file[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, file, MAX_PATH);
    bool ok = length > 0 && length < MAX_PATH && WriteDword(key, L"Active", registration.active) &&
              RegSetValueExW(key, L"Library", 0, REG_SZ, reinterpret_cast<const BYTE*>(file),
                             (length + 1) * sizeof(wchar_t)) == ERROR_SUCCESS &&
              WriteDword(key, L"PidlTypeMask", static_cast<int>(registration.pidlTypeMask)) &&
              WriteDword(key, L"DetailedViewOnly", registration.detailedViewOnly) &&
              WriteDword(key, L"Visible", registration.visible);
    RegCloseKey(key);
    return ok ? 0 : -1;
}

ShellAllocator* Allocator() {
    static ShellAllocator* allocator = [] {
        ShellAllocator* fetched = nullptr;
        VShellGetMalloc(&fetched);
        return fetched;
    }();
    return allocator;
}

} // namespace extension
