// Registry access.
#include "Registry.h"

#include <string.h>

namespace common {

RegistryKey::RegistryKey(HKEY root, const wchar_t* basePath) : m_root(root) {
    m_base[0] = 0;
    if (basePath) {
        wcsncpy(m_base, basePath, 260);
        m_base[260] = 0;
    }
    size_t length = wcslen(m_base);
    while (length && m_base[length - 1] == L'\\') m_base[--length] = 0;
}

bool RegistryKey::Open(const wchar_t* subkey, bool create) {
    Close();
    wchar_t path[600];
    wcscpy(path, m_base);
    if (subkey && *subkey) {
        if (path[0]) wcscat(path, L"\\");
        wcsncat(path, subkey, 600 - wcslen(path) - 1);
    }
    LONG result = create ? RegCreateKeyExW(m_root, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr)
                         : RegOpenKeyExW(m_root, path, 0, KEY_READ, &m_key);
    if (result != ERROR_SUCCESS) m_key = nullptr;
    return m_key != nullptr;
}

void RegistryKey::Close() {
    if (m_key) RegCloseKey(m_key);
    m_key = nullptr;
}

bool RegistryKey::ReadDword(const wchar_t* name, DWORD* value) {
    if (!m_key || !value) return false;
    DWORD data = 0, bytes = sizeof(data), type = 0;
    if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &bytes) != ERROR_SUCCESS)
        return false;
    m_lastType = type;
    if (bytes != sizeof(DWORD)) return false;
    *value = data;
    return true;
}

bool RegistryKey::WriteDword(const wchar_t* name, DWORD value) {
    return m_key && RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                   sizeof(value)) == ERROR_SUCCESS;
}

bool RegistryKey::ReadString(const wchar_t* name, wchar_t* buffer, DWORD chars) {
    if (!m_key || !buffer || chars == 0) return false;
    DWORD bytes = (chars - 1) * sizeof(wchar_t), type = 0;
    if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS)
        return false;
    m_lastType = type;
    buffer[bytes / sizeof(wchar_t) < chars ? bytes / sizeof(wchar_t) : chars - 1] = 0;
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

bool RegistryKey::WriteString(const wchar_t* name, const wchar_t* value) {
    if (!m_key || !value) return false;
    const DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
    return RegSetValueExW(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes) == ERROR_SUCCESS;
}

bool RegistryKey::DeleteValue(const wchar_t* name) {
    return m_key && RegDeleteValueW(m_key, name) == ERROR_SUCCESS;
}

bool RegistryKey::DeleteSubKey(const wchar_t* subkey) {
    return m_key && subkey && RegDeleteTreeW(m_key, subkey) == ERROR_SUCCESS;
}

bool ReadDwordValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD* value) {
    RegistryKey key(root, path);
    return key.Open(nullptr, false) && key.ReadDword(name, value);
}

bool WriteDwordValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value) {
    RegistryKey key(root, path);
    return key.Open(nullptr, true) && key.WriteDword(name, value);
}

bool ReadStringValue(HKEY root, const wchar_t* path, const wchar_t* name, wchar_t* buffer, DWORD chars) {
    RegistryKey key(root, path);
    return key.Open(nullptr, false) && key.ReadString(name, buffer, chars);
}

bool WriteStringValue(HKEY root, const wchar_t* path, const wchar_t* name, const wchar_t* value) {
    RegistryKey key(root, path);
    return key.Open(nullptr, true) && key.WriteString(name, value);
}

} // namespace common
