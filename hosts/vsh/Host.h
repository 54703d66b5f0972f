// The host side of vsh: the shell library and the extensions beside the program, their roots, and
// paths resolved by walking enumeration from a root. Everything goes through the libraries' exports.
#pragma once

#include "handles/Ref.h"
#include "handles/UniqueHandle.h"
#include "vshell/Exports.h"

#include <string>
#include <vector>

namespace vsh {

// An error the user sees: a system code (explained by VShellGetErrorString) and the item it concerns.
struct Failure {
    uint32_t code = 0;
    std::wstring subject;
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The window that owns the shell's operations and answers their questions.
    void SetOwner(HWND owner) { m_owner = owner; }
    HWND Owner() const { return m_owner; }

    // Loads and registers the extension libraries found beside the program and takes their roots.
    void LoadExtensions();
    // Root names a path may start with ("reg:", "ftp:", "dav:"); the device has none.
    std::vector<std::wstring> RootNames() const;

    // The item a path names: "\a\b" (or "/a/b") on the device, "ftp:\server\dir" in an extension.
    PIDL Resolve(const std::wstring& path, Failure* failure);
    // The folder part and the last name of a path, with the folder resolved.
    PIDL ResolveParent(const std::wstring& path, std::wstring* name, Failure* failure);

    // The items of a folder (kept alive until the host ends), sorted by name with folders first.
    bool List(PIDL folder, uint32_t flags, const std::wstring& patterns, std::vector<PIDL>* items, Failure* failure);
    // A new transfer endpoint of the folder's namespace; empty on failure.
    platform::Ref<ShellFolder> OpenFolder(PIDL item, Failure* failure);

    static std::wstring Text(PIDL item, uint32_t kind);
    static bool IsFolderLike(PIDL item);
    std::wstring ErrorText(uint32_t code) const;

private:
    struct Root {
        std::wstring name;
        PIDL item;
    };
    PIDL FindChild(PIDL folder, const std::wstring& name, Failure* failure);

    HWND m_owner = nullptr;
    ShellAllocator* m_allocator = nullptr;
    PIDL m_device = nullptr;
    std::vector<Root> m_roots;
    std::vector<platform::UniqueModule> m_extensions;
    std::vector<platform::Ref<DynPidlArray>> m_arrays;
};

// A device path from the command line: "/" separators become "\", and it starts with "\".
std::wstring DevicePath(const std::wstring& path);
// A host path from the command line: a Linux path ("/tmp/x") becomes its Windows form ("Z:\tmp\x").
std::wstring HostPath(const std::wstring& path);

} // namespace vsh
