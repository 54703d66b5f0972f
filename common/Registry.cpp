// One-shot registry reads and writes.
#include "Registry.h"

namespace common {

// Each helper opens its key for the one value only. Reads pass false to Open and writes pass true.
// The value is touched only when the open succeeds, so either failure gives false.
bool ReadDwordValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD* value) {
    RegistryKey key(root, path);
    return key.Open(nullptr, false) && key.ReadDword(name, value);
}

bool WriteDwordValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value) {
    RegistryKey key(root, path);
    return key.Open(nullptr, true) && key.WriteDword(name, value);
}

// `chars` is the buffer's size in characters and is handed on to ReadString unchanged.
bool ReadStringValue(HKEY root, const wchar_t* path, const wchar_t* name, wchar_t* buffer, DWORD chars) {
    RegistryKey key(root, path);
    return key.Open(nullptr, false) && key.ReadString(name, buffer, chars);
}

bool WriteStringValue(HKEY root, const wchar_t* path, const wchar_t* name, const wchar_t* value) {
    RegistryKey key(root, path);
    return key.Open(nullptr, true) && key.WriteString(name, value);
}

} // namespace common
