// A registry key under a base path, and one-shot helpers that open, read or write one value.
#pragma once

#include <windows.h>

namespace common {

class RegistryKey {
public:
    // `basePath` up to 260 characters (a longer one opens nothing); trailing backslashes are dropped.
    RegistryKey(HKEY root, const wchar_t* basePath);
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens base\subkey (or the base alone) for reading, or creates it for writing.
    bool Open(const wchar_t* subkey, bool create);
    void Close();
    bool IsOpen() const { return m_key != nullptr; }

    // A DWORD read succeeds only for a 4-byte value; a failed read leaves `value` alone.
    bool ReadDword(const wchar_t* name, DWORD* value);
    bool WriteDword(const wchar_t* name, DWORD value);
    // Reads a string value, terminated within `chars` characters; on failure the buffer is untouched.
    bool ReadString(const wchar_t* name, wchar_t* buffer, DWORD chars);
    bool WriteString(const wchar_t* name, const wchar_t* value);
    bool DeleteValue(const wchar_t* name);
    // Deletes a subkey of the open key with everything below it.
    bool DeleteSubKey(const wchar_t* subkey);
    DWORD LastType() const { return m_lastType; }

private:
    HKEY m_root;
    wchar_t m_base[261];
    bool m_valid = true;
    HKEY m_key = nullptr;
    DWORD m_lastType = REG_NONE;
};

bool ReadDwordValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD* value);
bool WriteDwordValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value);
bool ReadStringValue(HKEY root, const wchar_t* path, const wchar_t* name, wchar_t* buffer, DWORD chars);
bool WriteStringValue(HKEY root, const wchar_t* path, const wchar_t* name, const wchar_t* value);

} // namespace common
