// Registry keys.
#include "registry/RegistryKey.h"

#include <string.h>

namespace platform {

// A null base path is valid and means the root itself. Trailing backslashes are trimmed, so
// "Software\App\\" becomes "Software\App".
RegistryKey::RegistryKey(HKEY root, const wchar_t* basePath) : m_root(root) {
    m_base[0] = 0;
    // A base path that does not fit is no path: a cut one would name another key.
    if (basePath && wcslen(basePath) <= 260) wcscpy(m_base, basePath);
    // An over-long base marks the key invalid; FullPath then refuses every open.
    m_valid = !basePath || wcslen(basePath) <= 260;
    size_t length = wcslen(m_base);
    while (length && m_base[length - 1] == L'\\')
        m_base[--length] = 0;
}

// Joins the base and the subkey with one backslash: "Software\App" with "Settings" gives
// "Software\App\Settings". An empty base gives just the subkey. A result over 520 characters is
// refused.
bool RegistryKey::FullPath(const wchar_t* subkey, std::wstring* path) const {
    if (!m_valid) return false;
    *path = m_base;
    if (subkey && *subkey) {
        if (!path->empty()) *path += L'\\';
        *path += subkey;
    }
    return path->size() <= 520;
}

bool RegistryKey::Open(const wchar_t* subkey, bool create) {
    // Without create this is a read-only open of an existing key. With create, missing keys are
    // made and the key opens for reading and writing.
    if (!create) return OpenExisting(subkey, KEY_READ);
    // Closing first means a failed open leaves the object closed, not holding the previous key.
    Close();
    std::wstring path;
    HKEY key = nullptr;
    if (!FullPath(subkey, &path) || RegCreateKeyExW(m_root, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                                    nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    m_key.Reset(key);
    return true;
}

bool RegistryKey::OpenExisting(const wchar_t* subkey, REGSAM access) {
    Close();
    std::wstring path;
    HKEY key = nullptr;
    if (!FullPath(subkey, &path) || RegOpenKeyExW(m_root, path.c_str(), 0, access, &key) != ERROR_SUCCESS)
        return false;
    m_key.Reset(key);
    return true;
}

// bytes goes in as the buffer size and comes out as the size read. m_lastType changes only on
// success, so callers check it straight after.
bool RegistryKey::ReadData(const wchar_t* name, void* data, DWORD* bytes) {
    if (!m_key || !bytes) return false;
    DWORD type = 0;
    if (RegQueryValueExW(m_key.Get(), name, nullptr, &type, static_cast<BYTE*>(data), bytes) != ERROR_SUCCESS)
        return false;
    m_lastType = type;
    return true;
}

bool RegistryKey::ReadDword(const wchar_t* name, DWORD* value) {
    if (!value) return false;
    DWORD data = 0, bytes = sizeof(data);
    // A value of any other size is rejected and *value stays as it was.
    if (!ReadData(name, &data, &bytes) || bytes != sizeof(DWORD)) return false;
    *value = data;
    return true;
}

bool RegistryKey::WriteDword(const wchar_t* name, DWORD value) {
    return m_key && RegSetValueExW(m_key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                   sizeof(value)) == ERROR_SUCCESS;
}

bool RegistryKey::ReadString(const wchar_t* name, wchar_t* buffer, DWORD chars) {
    if (!m_key || !buffer || chars == 0) return false;
    // Read aside: a failed read leaves the caller's default in the buffer.
    std::wstring value(chars, L'\0');
    // One character is held back for the terminator. For example, chars = 10 allows 9 characters
    // of data.
    DWORD bytes = (chars - 1) * sizeof(wchar_t);
    if (!ReadData(name, value.data(), &bytes)) return false;
    if (m_lastType != REG_SZ && m_lastType != REG_EXPAND_SZ && m_lastType != REG_MULTI_SZ) return false;
    // The stored terminator counts in bytes. For example, "abc" read as 8 bytes gives length 4,
    // and buffer[4] is set to 0.
    const DWORD length = bytes / sizeof(wchar_t) < chars ? bytes / sizeof(wchar_t) : chars - 1;
    memcpy(buffer, value.data(), length * sizeof(wchar_t));
    buffer[length] = 0;
    return true;
}

bool RegistryKey::WriteString(const wchar_t* name, const wchar_t* value) {
    if (!m_key || !value) return false;
    // The size includes the terminator: "abc" is written as 8 bytes.
    const DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
    return RegSetValueExW(m_key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes) ==
           ERROR_SUCCESS;
}

bool RegistryKey::ReadMultiString(const wchar_t* name, std::vector<std::wstring>* values) {
    if (!values) return false;
    DWORD bytes = 0;
    // The first read passes no buffer, only to learn the size and type. If the value grew before
    // the second read, that read fails and false is returned.
    if (!ReadData(name, nullptr, &bytes) || m_lastType != REG_MULTI_SZ) return false;
    // Two spare characters terminate the list even when the value itself is not terminated.
    std::wstring buffer(bytes / sizeof(wchar_t) + 2, L'\0');
    if (!ReadData(name, buffer.data(), &bytes)) return false;
    std::vector<std::wstring> read;
    // The list ends at the first empty string.
    for (const wchar_t* p = buffer.c_str(); *p; p += wcslen(p) + 1)
        read.emplace_back(p);
    // *values is replaced only after a full successful read.
    values->swap(read);
    return true;
}

std::vector<std::wstring> RegistryKey::ValueNames(DWORD maxLength) const {
    std::vector<std::wstring> names;
    if (!m_key) return names;
    std::wstring name(maxLength + 1, L'\0');
    for (DWORD index = 0;; ++index) {
        DWORD length = maxLength + 1;
        const LONG result =
            RegEnumValueW(m_key.Get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        // Names longer than maxLength are skipped, not cut short.
        if (result == ERROR_MORE_DATA) continue;
        if (result != ERROR_SUCCESS) break;
        names.emplace_back(name.c_str());
    }
    return names;
}

bool RegistryKey::DeleteValue(const wchar_t* name) {
    return m_key && RegDeleteValueW(m_key.Get(), name) == ERROR_SUCCESS;
}

bool RegistryKey::DeleteSubKey(const wchar_t* subkey) {
    // A null subkey is refused, because RegDeleteTreeW would then delete everything under the open
    // key. Otherwise the subkey goes with all its descendants.
    return m_key && subkey && RegDeleteTreeW(m_key.Get(), subkey) == ERROR_SUCCESS;
}

} // namespace platform
