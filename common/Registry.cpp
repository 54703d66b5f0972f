// Registry access.
#include "Registry.h"

#include <string.h>
#include <string>

namespace common {

RegistryKey::RegistryKey(HKEY root, const wchar_t* basePath) : m_root(root) {
    m_base[0] = 0;
    // A base path that does not fit is no path: a cut one would name another key.
    if (basePath && wcslen(basePath) <= 260) wcscpy(m_base, basePath);
    m_valid = !basePath || wcslen(basePath) <= 260;
    size_t length = wcslen(m_base);
    while (length && m_base[length - 1] == L'\\') m_base[--length] = 0;
}

bool RegistryKey::Open(const wchar_t* subkey, bool create) {
    Close();
    if (!m_valid) return false;
    std::wstring path = m_base;
    if (subkey && *subkey) {
        if (!path.empty()) path += L'\\';
        path += subkey;
    }
    if (path.size() > 520) return false;
    LONG result = create ? RegCreateKeyExW(m_root, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr)
                         : RegOpenKeyExW(m_root, path.c_str(), 0, KEY_READ, &m_key);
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
    // Read aside: a failed read leaves the caller's default in the buffer.
    std::wstring value(chars, L'\0');
    DWORD bytes = (chars - 1) * sizeof(wchar_t), type = 0;
    if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) != ERROR_SUCCESS)
        return false;
    m_lastType = type;
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return false;
    const DWORD length = bytes / sizeof(wchar_t) < chars ? bytes / sizeof(wchar_t) : chars - 1;
    memcpy(buffer, value.data(), length * sizeof(wchar_t));
    buffer[length] = 0;
    return true;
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
