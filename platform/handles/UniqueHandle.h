// The one owner of handles: a handle together with the rule that closes it. Each kind of handle is a
// small traits struct (the handle type, the value that owns nothing, the close call); the traits of
// the device's own handles sit beside the calls that make them (DevFindTraits in device/Device.h).
//
// An owner closes its handle exactly once: when it is destroyed, reset or assigned over. A moved-from
// owner and a detached one hold nothing. Closing keeps the thread's last error, so that an owner
// going out of scope on a failure path never changes the error the caller is about to read.
#pragma once

#include <windows.h>

namespace platform {

template <typename Traits> class UniqueHandle {
  public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    // Takes over `handle`, which may be the value that owns nothing (a failed open).
    explicit UniqueHandle(Handle handle) noexcept : m_handle(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.Detach()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }

    Handle Get() const noexcept { return m_handle; }
    bool IsValid() const noexcept { return m_handle != Traits::Invalid(); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Closes the handle held, if any, and takes over `handle`.
    void Reset(Handle handle = Traits::Invalid()) noexcept {
        const Handle old = m_handle;
        m_handle = handle;
        if (old == Traits::Invalid()) return;
        const DWORD error = GetLastError();
        Traits::Close(old);
        SetLastError(error);
    }
    // Hands the handle to the caller, who closes it from now on.
    [[nodiscard]] Handle Detach() noexcept {
        const Handle handle = m_handle;
        m_handle = Traits::Invalid();
        return handle;
    }
    // For a call that returns a handle through an out parameter: closes what is held first.
    Handle* Put() noexcept {
        Reset();
        return &m_handle;
    }

  private:
    Handle m_handle = Traits::Invalid();
};

// Kernel objects whose "none" is null: events, threads, processes.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle handle) noexcept { CloseHandle(handle); }
};

// Files: CreateFile answers INVALID_HANDLE_VALUE, not null, when it fails.
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) noexcept { CloseHandle(handle); }
};

// Searches of the host's file system (FindFirstFile); the device's are DevFindTraits.
struct HostFindTraits {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) noexcept { FindClose(handle); }
};

// Opened or created registry keys (never a predefined root such as HKEY_LOCAL_MACHINE).
struct RegistryKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle key) noexcept { RegCloseKey(key); }
};

// Libraries loaded with LoadLibrary or LoadLibraryEx.
struct ModuleTraits {
    using Handle = HMODULE;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle module) noexcept { FreeLibrary(module); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueHostFind = UniqueHandle<HostFindTraits>;
using UniqueRegKey = UniqueHandle<RegistryKeyTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;

} // namespace platform
