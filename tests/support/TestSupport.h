// Fixtures shared by the test programs: a fresh device root and a private registry per test.
#pragma once

#include <windows.h>
#include <string>
#include <string_view>
#include <stdint.h>
#include <vector>

namespace testing_support {

// A fresh, empty device root in the temporary folder for the lifetime of the object; the platform
// layer maps "\" to it (VSHELL_DEVICE_ROOT). Removed with everything in it at the end.
class TempDevice {
public:
    TempDevice();
    ~TempDevice();
    TempDevice(const TempDevice&) = delete;
    TempDevice& operator=(const TempDevice&) = delete;

    const std::wstring& Root() const { return m_root; }
    // Host path of a device path ("\a\b" → "<root>\a\b").
    std::wstring Host(const std::wstring& devicePath) const;
    // Creates the folder and any missing folder above it.
    void MakeFolder(const std::wstring& devicePath) const;
    // Writes a file (creating its folders).
    void WriteFile(const std::wstring& devicePath, std::string_view content) const;
    std::string ReadFile(const std::wstring& devicePath) const;
    bool Exists(const std::wstring& devicePath) const;
    // Names in a folder, hidden ones included, sorted.
    std::vector<std::wstring> List(const std::wstring& devicePath) const;

private:
    std::wstring m_root;
    std::wstring m_previous;
    bool m_hadPrevious = false;
};

// Redirects HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER of this process to private keys for the
// lifetime of the object, so that tests running side by side never see each other's settings.
class TestRegistry {
public:
    TestRegistry();
    ~TestRegistry();
    TestRegistry(const TestRegistry&) = delete;
    TestRegistry& operator=(const TestRegistry&) = delete;

    void SetString(const wchar_t* key, const wchar_t* name, const std::wstring& value) const;
    void SetDword(const wchar_t* key, const wchar_t* name, DWORD value) const;
    void SetMultiString(const wchar_t* key, const wchar_t* name, const std::vector<std::wstring>& values) const;
    bool KeyExists(const wchar_t* key) const;
    // The same for the redirected HKEY_CURRENT_USER.
    void SetUserDword(const wchar_t* key, const wchar_t* name, DWORD value) const;

private:
    std::wstring m_path;
    HKEY m_key = nullptr;
    HKEY m_user = nullptr;
};

// Removes a host folder and everything in it.
void RemoveTree(const std::wstring& hostPath);
// The folder of the running test program.
std::wstring ProgramFolder();
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

} // namespace testing_support

#include "PngFile.h"
