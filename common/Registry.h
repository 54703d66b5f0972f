// Registry keys (the platform layer's RegistryKey), and one-shot helpers that open, read or write
// one value.
#pragma once

#include "registry/RegistryKey.h"

namespace common {

using RegistryKey = platform::RegistryKey;

bool ReadDwordValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD* value);
bool WriteDwordValue(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value);
bool ReadStringValue(HKEY root, const wchar_t* path, const wchar_t* name, wchar_t* buffer, DWORD chars);
bool WriteStringValue(HKEY root, const wchar_t* path, const wchar_t* name, const wchar_t* value);

} // namespace common
