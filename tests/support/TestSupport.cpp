// Test fixtures: temporary device roots and private registries.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace testing_support {
namespace {

// Shared by every name this process makes; it is incremented atomically.
LONG g_counter = 0;

std::wstring UniqueName(const wchar_t* prefix) {
    wchar_t name[96];
    // Process id, counter and tick count together keep names distinct across processes and calls,
    // for example "device-4242-3-98765". The prefix must stay short to fit in 96 characters.
    wsprintfW(name, L"%s-%lu-%ld-%lu", prefix, GetCurrentProcessId(), InterlockedIncrement(&g_counter),
              GetTickCount());
    return name;
}

} // namespace

std::wstring Widen(std::string_view text) {
    // Empty input returns early, because a zero length makes the conversion call fail.
    if (text.empty()) return {};
    // The first call measures the output and the second fills the buffer.
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Narrow(std::wstring_view text) {
    if (text.empty()) return {};
    // The first call measures the output and the second fills the buffer.
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string narrow(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Everything before the last backslash of the executable's path. Paths longer than MAX_PATH
    // are cut.
    return folder.substr(0, folder.find_last_of(L'\\'));
}

// Deletes depth first, removing the contents before the folder itself. Failures are ignored, so
// anything that cannot be removed stays and the folder removal then fails silently.
void RemoveTree(const std::wstring& hostPath) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((hostPath + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = hostPath + L"\\" + name;
            // Clears attributes first so that read-only files and folders can be deleted.
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(hostPath.c_str());
}

TempDevice::TempDevice() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW returns a path with a trailing backslash, so the name is appended directly.
    m_root = std::wstring(temp) + UniqueName(L"device");
    CreateDirectoryW(m_root.c_str(), nullptr);
    wchar_t previous[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"VSHELL_DEVICE_ROOT", previous, MAX_PATH);
    // Only a value that fit in MAX_PATH counts as existing. Otherwise the variable is deleted at
    // destruction instead of restored.
    m_hadPrevious = length > 0 && length < MAX_PATH;
    if (m_hadPrevious) m_previous = previous;
    SetEnvironmentVariableW(L"VSHELL_DEVICE_ROOT", m_root.c_str());
}

TempDevice::~TempDevice() {
    // A null value deletes the variable.
    SetEnvironmentVariableW(L"VSHELL_DEVICE_ROOT", m_hadPrevious ? m_previous.c_str() : nullptr);
    RemoveTree(m_root);
}

std::wstring TempDevice::Host(const std::wstring& devicePath) const {
    // "\" is the root folder itself. Other device paths start with a backslash and are appended,
    // so "\a\b" becomes root\a\b.
    if (devicePath == L"\\") return m_root;
    return m_root + devicePath;
}

void TempDevice::MakeFolder(const std::wstring& devicePath) const {
    std::wstring host = Host(devicePath);
    // Creates each folder below the root in turn; errors for folders that already exist are
    // ignored. For "\a\b", at starts on "a", creates root\a at the next backslash, then root\a\b
    // at the end.
    for (size_t at = m_root.size() + 1; at <= host.size(); ++at) {
        if (at == host.size() || host[at] == L'\\') CreateDirectoryW(host.substr(0, at).c_str(), nullptr);
    }
}

void TempDevice::WriteFile(const std::wstring& devicePath, std::string_view content) const {
    const size_t slash = devicePath.find_last_of(L'\\');
    // The parent folder is created first unless the file sits at the root (slash at 0) or the path
    // has no backslash.
    if (slash != 0 && slash != std::wstring::npos) MakeFolder(devicePath.substr(0, slash));
    HANDLE file = CreateFileW(Host(devicePath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // ASSERT_NE returns from this void function on failure, so nothing is written.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(devicePath);
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

std::string TempDevice::ReadFile(const std::wstring& devicePath) const {
    HANDLE file = CreateFileW(Host(devicePath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string content;
    char buffer[65536];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read) content.append(buffer, read);
    CloseHandle(file);
    return content;
}

bool TempDevice::Exists(const std::wstring& devicePath) const {
    return GetFileAttributesW(Host(devicePath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> TempDevice::List(const std::wstring& devicePath) const {
    std::vector<std::wstring> names;
    std::wstring search = Host(devicePath);
    // The root maps to a host path without a trailing backslash, so one is added before "*".
    if (search.back() != L'\\') search += L'\\';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((search + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (wcscmp(data.cFileName, L".") && wcscmp(data.cFileName, L"..")) names.emplace_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // Sorted so the result does not depend on the file system's enumeration order.
    std::sort(names.begin(), names.end());
    return names;
}

TestRegistry::TestRegistry() {
    // A unique key per object under the real current-user hive.
    m_path = L"Software\\VendraTests\\" + UniqueName(L"registry");
    RegCreateKeyExW(HKEY_CURRENT_USER, (m_path + L"\\Machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                    nullptr);
    RegCreateKeyExW(HKEY_CURRENT_USER, (m_path + L"\\User").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_user,
                    nullptr);
    // Both subkeys are created under the real HKCU before it is redirected. From here on, this
    // process's HKLM reads and writes go to Machine and its HKCU reads and writes go to User.
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_key);
    RegOverridePredefKey(HKEY_CURRENT_USER, m_user);
}

TestRegistry::~TestRegistry() {
    // The overrides are removed before the delete, so RegDeleteTreeW under HKEY_CURRENT_USER
    // reaches the real hive and not the User subkey.
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(m_key);
    RegCloseKey(m_user);
    RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
}

void TestRegistry::SetUserDword(const wchar_t* key, const wchar_t* name, DWORD value) const {
    // Writes to the User key, which stands in for HKCU. The other setters write to Machine, which
    // stands in for HKLM.
    RegSetKeyValueW(m_user, key, name, REG_DWORD, &value, sizeof(value));
}

void TestRegistry::SetString(const wchar_t* key, const wchar_t* name, const std::wstring& value) const {
    // The byte count includes the terminating null; "ab" is 6 bytes.
    RegSetKeyValueW(m_key, key, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * 2));
}

void TestRegistry::SetDword(const wchar_t* key, const wchar_t* name, DWORD value) const {
    RegSetKeyValueW(m_key, key, name, REG_DWORD, &value, sizeof(value));
}

void TestRegistry::SetMultiString(const wchar_t* key, const wchar_t* name,
                                  const std::vector<std::wstring>& values) const {
    std::wstring data;
    // Each string ends with a null, and one more null ends the list. {"a","bc"} gives "a\0bc\0\0",
    // which is 6 characters or 12 bytes.
    for (const auto& value : values) data += value + L'\0';
    data += L'\0';
    RegSetKeyValueW(m_key, key, name, REG_MULTI_SZ, data.c_str(), static_cast<DWORD>(data.size() * 2));
}

bool TestRegistry::KeyExists(const wchar_t* key) const {
    HKEY opened;
    // Looks only under the Machine key.
    if (RegOpenKeyExW(m_key, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

} // namespace testing_support
