// Loading the libraries, roots and path resolution.
#include "Host.h"
#include "ItemNames.h"
#include "device/Device.h"
#include "module/Module.h"
#include "vshell/Extension.h"

#include <algorithm>

namespace vsh {
namespace {

// The flags for the listings that walk a path to its item.
constexpr uint32_t kWalkFlags = kEnumNoFilter;
constexpr int kRecycleBinFolder = 10;

// Maps an extension root's kind type to the name a path uses before its colon.
const struct {
    uint16_t type;
    const wchar_t* name;
} kRootNames[] = {{kKindRegistry, L"reg"}, {kKindFtp, L"ftp"}, {kKindWebDav, L"dav"}};

} // namespace

// Example: "a/b/" becomes "\a\b". An empty path and "/" both become "\", because the
// trailing-separator loop keeps the first character.
std::wstring DevicePath(const std::wstring& path) {
    std::wstring device = path;
    std::replace(device.begin(), device.end(), L'/', L'\\');
    if (device.empty() || device[0] != L'\\') device.insert(0, L"\\");
    while (device.size() > 1 && device.back() == L'\\') device.pop_back();
    return device;
}

std::wstring HostPath(const std::wstring& path) {
    // Only paths starting with "/" change: "/tmp/x" becomes "Z:\tmp\x", and anything else is
    // returned as given.
    if (path.empty() || path[0] != L'/') return path;
    std::wstring host = L"Z:" + path;
    std::replace(host.begin(), host.end(), L'/', L'\\');
    return host;
}

Host::Host() {
    VShellGetMalloc(&m_allocator);
    // m_device is the device's root item, where paths without a root name start.
    VShellGetSpecialFolderLocation(nullptr, 0, &m_device);
    // The recycle bin's files are "bin:\name".
    PIDL bin = nullptr;
    // The "bin" root exists only when the lookup succeeded and gave an item.
    if (VShellGetSpecialFolderLocation(nullptr, kRecycleBinFolder, &bin) == 0 && bin) m_roots.push_back(Root{L"bin", bin});
}

Host::~Host() {
    // Items and arrays call into the libraries that made them: they go first, the libraries last.
    m_arrays.clear();
    // Each item is released through its own handler and then freed with the shell allocator it
    // came from.
    auto free = [this](PIDL item) {
        if (!item) return;
        item->handler->Release();
        m_allocator->Free(item);
    };
    for (const Root& root : m_roots) free(root.item);
    free(m_device);
    // The shell module is destroyed before the extension libraries are unloaded.
    VShellDestroyModule();
    m_extensions.clear();
}

void Host::LoadExtensions() {
    const std::wstring folder = platform::ModuleFolder(nullptr);
    for (const wchar_t* name : {L"VRegShell.dll", L"VFtpShell.dll", L"VWebDav.dll", L"VZipShell.dll"}) {
        const std::wstring path = folder + L"\\" + name;
        if (!platform::DevPathExists(path.c_str())) continue;
        platform::UniqueModule module(LoadLibraryW(path.c_str()));
        if (!module) continue;
        auto install = platform::GetProc<VShellInstallProc>(module.Get(), "VShellInstall");
        auto getRoot = platform::GetProc<VShellGetRootProc>(module.Get(), "VShellGetRoot");
        // The module stays loaded even when it has no root or no VShellInstall.
        m_extensions.push_back(std::move(module));
        if (install) install(VSHELL_MODULES_KEY, TRUE);
        PIDL root = nullptr;
        if (!getRoot || getRoot(&root) < 0 || !root) continue;
        // A root is taken only when its kind type has a name; `root` is cleared so it is not freed
        // below. A root of unknown type is released and freed.
        for (const auto& known : kRootNames)
            if (known.type == (root->kind & kKindTypeMask)) {
                m_roots.push_back(Root{known.name, root});
                root = nullptr;
            }
        if (root) {
            root->handler->Release();
            m_allocator->Free(root);
        }
    }
}

std::vector<std::wstring> Host::RootNames() const {
    std::vector<std::wstring> names;
    // Each name gets its colon, and "bin:" is included when the recycle bin was found.
    for (const Root& root : m_roots) names.push_back(root.name + L":");
    return names;
}

std::wstring Host::Text(PIDL item, uint32_t kind) {
    wchar_t buffer[2100];
    // The buffer starts empty, so a failing GetDisplayName yields an empty string.
    buffer[0] = 0;
    item->handler->GetDisplayName(item, kind, buffer, 2100);
    return buffer;
}

// Archives count as folders, so a path can go on into one.
bool Host::IsFolderLike(PIDL item) { return (item->attributes & (kAttrDirectory | kItemArchive)) != 0; }

std::wstring Host::ErrorText(uint32_t code) const {
    wchar_t text[512];
    VShellGetErrorString(code, text, 512);
    return text;
}

platform::Ref<ShellFolder> Host::OpenFolder(PIDL item, Failure* failure) {
    platform::Ref<ShellFolder> folder;
    if (item->handler->CreateFolder(nullptr, folder.Put()) < 0 || !folder) {
        failure->code = kErrNotSupported;
        failure->subject = Text(item, kShowFullPath);
        return {};
    }
    return folder;
}

bool Host::List(PIDL folderItem, uint32_t flags, const std::wstring& patterns, std::vector<PIDL>* items,
                Failure* failure) {
    items->clear();
    const platform::Ref<ShellFolder> folder = OpenFolder(folderItem, failure);
    if (!folder) return false;
    DynPidlArray* array = VShellCreateDynPidlArray(kDefaultPoolBlock, nullptr);
    // The array is kept in m_arrays until the host ends, so the PIDLs copied out below stay valid
    // after this call.
    m_arrays.emplace_back(array);
    const wchar_t* filter = nullptr;
    if (!patterns.empty()) {
        flags |= kEnumPatterns;
        filter = patterns.c_str();
    }
    PIDL root = folderItem;
    const HRESULT begun = folder->BeginEnum(flags, 1, &root, array, filter, nullptr);
    if (begun < 0) {
        // A Win32-facility HRESULT reports its Win32 code; any other failure is reported as
        // kErrNotFound.
        failure->code = HRESULT_FACILITY(begun) == FACILITY_WIN32 ? HRESULT_CODE(begun) : kErrNotFound;
        failure->subject = Text(folderItem, kShowFullPath);
        return false;
    }
    PIDL item;
    // Next is called until it stops returning 0, which drains the enumeration into the array
    // before it is sorted.
    while (folder->Next(&item) == 0) {}
    folder->EndEnum();
    array->SortByColumn(kShowFileName | kSortFoldersFirst, +1);
    const PidlVector* vector = VectorOf(array);
    items->assign(vector->items, vector->items + vector->count);
    return true;
}

PIDL Host::FindChild(PIDL folder, const std::wstring& name, Failure* failure) {
    // Only an entry of exactly that name will do; the pattern just spares listing the whole folder.
    std::wstring pattern = name;
    // With the NUL that c_str adds, the pattern string ends in two NULs.
    pattern.push_back(L'\0');
    std::vector<PIDL> items;
    if (!List(folder, kWalkFlags, pattern, &items, failure)) return nullptr;
    // The entry of exactly that name first: a host that keeps "Readme.txt" and "README.TXT" apart
    // must not have a command on one act on the other. Without one, any case will do.
    for (PIDL item : items)
        if (Text(item, kShowFileName) == name) return item;
    for (PIDL item : items)
        if (_wcsicmp(Text(item, kShowFileName).c_str(), name.c_str()) == 0) return item;
    // Subject is left to the caller: Resolve sets it to the whole path.
    failure->code = kErrNotFound;
    return nullptr;
}

PIDL Host::Resolve(const std::wstring& path, Failure* failure) {
    failure->subject = path;
    PIDL at = m_device;
    std::wstring rest = path;
    const size_t colon = path.find(L':');
    // A colon at index 0 or 1 (as in "C:") is not a root name, so the path is read as a device
    // path. Example: "ftp:\server\dir" starts at the ftp root with rest "\server\dir".
    if (colon != std::wstring::npos && colon > 1) {
        at = nullptr;
        for (const Root& root : m_roots)
            if (_wcsicmp(root.name.c_str(), path.substr(0, colon).c_str()) == 0) at = root.item;
        rest = path.substr(colon + 1);
        if (!at) {
            failure->code = kErrNotFound;
            return nullptr;
        }
    } else {
        rest = DevicePath(path);
    }
    std::replace(rest.begin(), rest.end(), L'/', L'\\');
    if (!at) {
        failure->code = kErrNotFound;
        return nullptr;
    }
    // Each component is looked up in the item before it, and that item must be folder-like.
    // Example: "\a\b" lists the device root for "a", then "a" for "b".
    for (const std::wstring& component : shell::SplitItemPath(rest)) {
        if (!IsFolderLike(at)) {
            failure->code = kErrNotAFolder;
            failure->subject = path;
            return nullptr;
        }
        at = FindChild(at, component, failure);
        if (!at) {
            failure->subject = path;
            return nullptr;
        }
    }
    return at;
}

PIDL Host::ResolveParent(const std::wstring& path, std::wstring* name, Failure* failure) {
    std::wstring full = path;
    std::replace(full.begin(), full.end(), L'/', L'\\');
    while (full.size() > 1 && full.back() == L'\\') full.pop_back();
    const size_t slash = full.find_last_of(L'\\');
    // Example: "/a/b/" gives name "b" and parent "\a\". A bare "\" or a path with no backslash has
    // no last name and fails as kErrInvalidName.
    if (slash == std::wstring::npos || slash + 1 >= full.size()) {
        failure->code = kErrInvalidName;
        failure->subject = path;
        return nullptr;
    }
    *name = full.substr(slash + 1);
    const std::wstring parent = full.substr(0, slash + 1);
    // The parent keeps its trailing backslash and its root prefix, so "ftp:\x" resolves "ftp:\".
    return Resolve(parent, failure);
}

} // namespace vsh
