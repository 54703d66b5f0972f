// A registry key under a base path: the one place where the system opens keys and reads or writes
// their values. Each read checks the value's shape (its type and size) and leaves the caller's
// default alone when the value is missing or has another shape.
#pragma once

#include "handles/UniqueHandle.h"

#include <string>
#include <vector>

namespace platform {

class RegistryKey {
  public:
    // `basePath` up to 260 characters (a longer one opens nothing); trailing backslashes are dropped.
    RegistryKey(HKEY root, const wchar_t* basePath);
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens base\subkey (or the base alone) for reading, or creates it for writing.
    bool Open(const wchar_t* subkey, bool create);
    // Opens base\subkey (or the base alone) with the given rights; a missing key is not created.
    bool OpenExisting(const wchar_t* subkey, REGSAM access);
    void Close() { m_key.Reset(); }
    bool IsOpen() const { return m_key.IsValid(); }

    // A DWORD read succeeds only for a 4-byte value; a failed read leaves `value` alone.
    bool ReadDword(const wchar_t* name, DWORD* value);
    bool WriteDword(const wchar_t* name, DWORD value);
    // Reads a string value, terminated within `chars` characters; on failure the buffer is untouched.
    bool ReadString(const wchar_t* name, wchar_t* buffer, DWORD chars);
    bool WriteString(const wchar_t* name, const wchar_t* value);
    // The strings of a MULTI_SZ value, up to the first empty one (an empty list is a value too); any
    // other type, or a value that changes size while it is read, leaves `values` alone.
    bool ReadMultiString(const wchar_t* name, std::vector<std::wstring>* values);
    // A value's bytes as they are, of any type: at most *bytes of them, and *bytes becomes their
    // count. For values whose type the caller checks itself (LastType).
    bool ReadData(const wchar_t* name, void* data, DWORD* bytes);
    // The names of the key's values in the registry's order; names longer than `maxLength`
    // characters are left out.
    std::vector<std::wstring> ValueNames(DWORD maxLength) const;
    bool DeleteValue(const wchar_t* name);
    // Deletes a subkey of the open key with everything below it.
    bool DeleteSubKey(const wchar_t* subkey);
    // The type of the last value read (set even when its shape was wrong).
    DWORD LastType() const { return m_lastType; }

  private:
    // base\subkey; false when the base did not fit or the whole is longer than a key path can be.
    bool FullPath(const wchar_t* subkey, std::wstring* path) const;

    HKEY m_root;
    wchar_t m_base[261];
    bool m_valid = true;
    UniqueRegKey m_key;
    DWORD m_lastType = REG_NONE;
};

} // namespace platform
