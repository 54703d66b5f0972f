// Binding of the archive module through the archive proxy.
#include "ArchiveProxy.h"
#include "Registry.h"
#include "device/Device.h"
#include "module/Module.h"
#include "vshell/Extension.h"

#include <string.h>
#include <string>
#include <wctype.h>

namespace shell {
namespace {

// The single proxy, a static object; TheArchiveProxy returns its address.
ArchiveProxy g_proxy;

// The `Library` value of the ZIPShell module key, a string of type REG_SZ only.
bool ReadLibraryValue(wchar_t* path, DWORD chars) {
    common::RegistryKey key(HKEY_LOCAL_MACHINE, VSHELL_MODULES_KEY);
    // LastType is checked after the read, so only a REG_SZ value counts. When this is false,
    // `path` may still hold text, and Initialize then replaces it.
    return key.Open(L"ZIPShell", false) && key.ReadString(L"Library", path, chars) && key.LastType() == REG_SZ;
}

bool FindsFile(const wchar_t* folder, const wchar_t* pattern) {
    std::wstring search(folder);
    // A separator is added unless the folder already ends with one, so "\\Storage" and
    // "\\Storage\\" both search "\\Storage\\*.zip".
    if (search.empty() || search.back() != L'\\') search += L'\\';
    search += pattern;
    CeFindData data;
    // Only whether a first match exists matters; the found entry's data is discarded.
    return platform::DevFindFirstEntry(search.c_str(), &data);
}

} // namespace

ArchiveProxy* TheArchiveProxy() { return &g_proxy; }

void ArchiveProxy::Initialize(HMODULE shellModule) {
    m_path[0] = 0;
    // The fallback runs when the value is missing, is not REG_SZ, or names no existing file.
    if (!ReadLibraryValue(m_path, MAX_PATH) || !platform::DevFileExists(m_path)) {
        const std::wstring folder = platform::ModuleFolder(shellModule);
        const std::wstring beside = folder + L"\\VZipShell.dll";
        // An empty folder, or a path with no room for its terminator in MAX_PATH, leaves the path
        // empty, so m_libraryExists becomes false.
        if (!folder.empty() && beside.size() < MAX_PATH)
            wcscpy(m_path, beside.c_str());
        else
            m_path[0] = 0;
    }
    // Checked again for both branches, because the file beside the shell library may be absent
    // too.
    m_libraryExists = m_path[0] && platform::DevFileExists(m_path);
    m_enabled = TRUE;
}

bool ArchiveProxy::IsArchiveExtension(const wchar_t* extension) const {
    if (!m_libraryExists || !extension || extension[0] != L'.') return false;
    const wchar_t* e = extension + 1;
    // Three characters must follow the dot, and later ones are ignored. For example, ".r01" and
    // ".zipx" match, but ".rx1" and ".zi" do not.
    if (!e[0] || !e[1] || !e[2]) return false;
    const wchar_t a = towlower(e[0]), b = towlower(e[1]), c = towlower(e[2]);
    if (a == L'z' && b == L'i' && c == L'p') return true;
    if (a == L'r' && b == L'a' && c == L'r') return true;
    return a == L'r' && iswdigit(b) && iswdigit(c);
}

bool ArchiveProxy::FolderContainsArchives(const wchar_t* folder) const {
    if (!m_libraryExists || !folder) return false;
    // Multi-part rNN files are not searched for.
    return FindsFile(folder, L"*.zip") || FindsFile(folder, L"*.rar");
}

bool ArchiveProxy::CanWrite(PIDL item) const {
    const auto* file = AsFileItem(item);
    if (file->archive) return true;
    // name[extOffset] is the dot, so +1 is the extension's first letter. An item with any
    // extension starting with r is refused unless its archive field is set; an item with no
    // extension is writable.
    return !(file->extOffset && towlower(file->name[file->extOffset + 1]) == L'r');
}

bool ArchiveProxy::EnsureLoaded() {
    if (!m_enabled) return false;
    // Once a handler is bound, the library is not loaded again until Unload clears m_handler.
    if (m_handler) return true;
    std::wstring host;
    // m_path is a device path and is mapped to a host path first. When mapping or loading fails,
    // the library is loaded by name.
    if (platform::MapDevicePath(m_path, &host)) m_library = LoadLibraryW(host.c_str());
    if (!m_library) m_library = LoadLibraryW(L"VZipShell");
    if (!m_library) return false;
    auto getFolder = platform::GetProc<GetZipFolderProc>(m_library, "VShellGetZipFolder");
    // May stay null; ReleaseBeforeChange then does nothing and returns 1.
    m_dettach = platform::GetProc<DettachProc>(m_library, "VShellDettachDecmp");
    m_handler = getFolder ? getFolder() : nullptr;
    // A module with no VShellGetZipFolder, or whose handler is null, is freed. With m_enabled
    // false, every later call returns false at once.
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
    // A negative HRESULT, or a success that yields no folder, is a failure.
    if (m_handler->CreateFolder(owner, &made) < 0 || !made) return E_FAIL;
    *folder = made;
    return 0;
}

int ArchiveProxy::ReleaseBeforeChange(PIDL item, const wchar_t* path) {
    if (!m_dettach || !path) return 1;
    if (item) {
        // With an item, only a file-system item with an archive extension needs its archive
        // closed.
        if (NamespaceOf(item) != kKindFileSystem) return 1;
        const auto* file = AsFileItem(item);
        if (!file->extOffset || !IsArchiveExtension(file->name + file->extOffset)) return 1;
    } else {
        const wchar_t* dot = wcsrchr(path, L'.');
        // Without an item, the extension is taken from the path's last dot. A backslash after that
        // dot means the dot is in a folder name, as in "\\a.b\\file".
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
    // Only the binding is cleared and m_enabled is kept, so the next EnsureLoaded loads the module
    // afresh.
    m_handler = nullptr;
    m_dettach = nullptr;
}

// Unlike Unload, nothing is freed. A loaded library stays, but EnsureLoaded now returns false.
void ArchiveProxy::Disable() {
    m_enabled = FALSE;
    m_libraryExists = FALSE;
}

} // namespace shell
