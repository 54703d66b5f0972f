// Binding of the archive module through the archive proxy.
#include "ArchiveProxy.h"
#include "device/Device.h"
#include "module/Module.h"
#include "vshell/Extension.h"

#include <string.h>
#include <string>
#include <wctype.h>

namespace shell {
namespace {

ArchiveProxy g_proxy;

bool FileExists(const wchar_t* path) {
    const DWORD attributes = platform::DevGetAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadLibraryValue(wchar_t* path, DWORD chars) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, VSHELL_MODULES_KEY L"\\ZIPShell", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD bytes = (chars - 1) * sizeof(wchar_t), type = 0;
    LONG result = RegQueryValueExW(key, L"Library", nullptr, &type, reinterpret_cast<BYTE*>(path), &bytes);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) return false;
    path[bytes / sizeof(wchar_t)] = 0;
    return true;
}

bool FindsFile(const wchar_t* folder, const wchar_t* pattern) {
    std::wstring search(folder);
    if (search.empty() || search.back() != L'\\') search += L'\\';
    search += pattern;
    CeFindData data;
    HANDLE find = platform::DevFindFirst(search.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    platform::DevFindClose(find);
    return true;
}

} // namespace

ArchiveProxy* TheArchiveProxy() { return &g_proxy; }

void ArchiveProxy::Initialize(HMODULE shellModule) {
    m_path[0] = 0;
    if (!ReadLibraryValue(m_path, MAX_PATH) || !FileExists(m_path)) {
        wchar_t own[MAX_PATH];
        DWORD length = GetModuleFileNameW(shellModule, own, MAX_PATH);
        wchar_t* slash = length && length < MAX_PATH ? wcsrchr(own, L'\\') : nullptr;
        if (slash && (slash - own) + 14 < MAX_PATH) {
            wcscpy(slash + 1, L"VZipShell.dll");
            wcscpy(m_path, own);
        } else {
            m_path[0] = 0;
        }
    }
    m_libraryExists = m_path[0] && FileExists(m_path);
    m_enabled = TRUE;
}

bool ArchiveProxy::IsArchiveExtension(const wchar_t* extension) const {
    if (!m_libraryExists || !extension || extension[0] != L'.') return false;
    const wchar_t* e = extension + 1;
    if (!e[0] || !e[1] || !e[2]) return false;
    const wchar_t a = towlower(e[0]), b = towlower(e[1]), c = towlower(e[2]);
    if (a == L'z' && b == L'i' && c == L'p') return true;
    if (a == L'r' && b == L'a' && c == L'r') return true;
    return a == L'r' && iswdigit(b) && iswdigit(c);
}

bool ArchiveProxy::FolderContainsArchives(const wchar_t* folder) const {
    if (!m_libraryExists || !folder) return false;
    return FindsFile(folder, L"*.zip") || FindsFile(folder, L"*.rar");
}

bool ArchiveProxy::CanWrite(PIDL item) const {
    const auto* file = AsFileItem(item);
    if (file->archive) return true;
    return !(file->extOffset && towlower(file->name[file->extOffset + 1]) == L'r');
}

bool ArchiveProxy::EnsureLoaded() {
    if (!m_enabled) return false;
    if (m_handler) return true;
    std::wstring host;
    if (platform::MapDevicePath(m_path, &host)) m_library = LoadLibraryW(host.c_str());
    if (!m_library) m_library = LoadLibraryW(L"VZipShell");
    if (!m_library) return false;
    auto getFolder = platform::GetProc<GetZipFolderProc>(m_library, "VShellGetZipFolder");
    m_dettach = platform::GetProc<DettachProc>(m_library, "VShellDettachDecmp");
    m_handler = getFolder ? getFolder() : nullptr;
    if (!m_handler) {
        m_libraryExists = FALSE;
        m_dettach = nullptr;
        FreeLibrary(m_library);
        m_library = nullptr;
        m_enabled = FALSE;
        return false;
    }
    return true;
}

HRESULT ArchiveProxy::CreateFolder(HWND owner, ShellFolder** folder) {
    if (!folder) return E_FAIL;
    *folder = nullptr;
    if (!EnsureLoaded()) return E_FAIL;
    ShellFolder* made = nullptr;
    if (m_handler->CreateFolder(owner, &made) < 0 || !made) return E_FAIL;
    *folder = made;
    return 0;
}

int ArchiveProxy::ReleaseBeforeChange(PIDL item, const wchar_t* path) {
    if (!m_dettach || !path) return 1;
    if (item) {
        if (NamespaceOf(item) != kKindFileSystem) return 1;
        const auto* file = AsFileItem(item);
        if (!file->extOffset || !IsArchiveExtension(file->name + file->extOffset)) return 1;
    } else {
        const wchar_t* dot = wcsrchr(path, L'.');
        if (!dot || wcschr(dot, L'\\') || !IsArchiveExtension(dot)) return 1;
    }
    return m_dettach(path);
}

void ArchiveProxy::Unload(bool destroyModule) {
    if (!m_library) return;
    if (destroyModule) {
        typedef HRESULT (*DestroyProc)();
        auto destroy = platform::GetProc<DestroyProc>(m_library, "VShellDestroyModule");
        if (destroy) destroy();
    }
    FreeLibrary(m_library);
    m_library = nullptr;
    m_handler = nullptr;
    m_dettach = nullptr;
}

void ArchiveProxy::Disable() {
    m_enabled = FALSE;
    m_libraryExists = FALSE;
}

} // namespace shell
