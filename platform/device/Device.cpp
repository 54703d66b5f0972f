// Device root mapping and the file-call wrappers.
#include "device/Device.h"
#include "module/Module.h"
#include "registry/RegistryKey.h"

#include <memory>
#include <new>

namespace platform {
namespace {

constexpr wchar_t kDeviceKey[] = L"Software\\Vendra\\Device";
constexpr wchar_t kRootVariable[] = L"VSHELL_DEVICE_ROOT";
// Attributes the device never reports on files of this platform: desktop "device" and "not content
// indexed" share the values of the device's ROM bits, and the temporary bit marks storage cards only.
constexpr DWORD kHostOnlyAttributes = kAttrInRom | kAttrRomModule | kAttrTemporary;

// A REG_SZ value is used as is, and a REG_EXPAND_SZ value has its environment references expanded.
// Any other type, a failed read, or an expansion that fails or outgrows the buffer gives an empty
// string, so DeviceRoot falls through to its next source.
std::wstring ReadRootSetting() {
    wchar_t value[MAX_PATH * 2];
    RegistryKey key(HKEY_LOCAL_MACHINE, kDeviceKey);
    if (!key.Open(nullptr, false) || !key.ReadString(L"Root", value, MAX_PATH * 2)) return {};
    if (key.LastType() != REG_SZ && key.LastType() != REG_EXPAND_SZ) return {};
    if (key.LastType() == REG_SZ) return value;
    wchar_t expanded[MAX_PATH * 2];
    const DWORD length = ExpandEnvironmentStringsW(value, expanded, MAX_PATH * 2);
    return length && length <= MAX_PATH * 2 ? std::wstring(expanded) : std::wstring();
}

// Example: "C:\Dev\\" becomes "C:\Dev", but "C:\" stays whole because a size of 3 stops the loop.
void TrimTrailingSeparators(std::wstring& path) {
    // Keep "X:\" whole: the root of a drive needs its separator.
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
}

// Splits on both kinds of separator and is true only for a component that is exactly two dots. So
// "\a..b" and "\..c" pass, while "\a\..\b" does not.
bool HasParentComponent(const wchar_t* path) {
    for (const wchar_t* p = path; *p;) {
        while (*p == L'\\' || *p == L'/') ++p;
        const wchar_t* start = p;
        while (*p && *p != L'\\' && *p != L'/') ++p;
        if (p - start == 2 && start[0] == L'.' && start[1] == L'.') return true;
    }
    return false;
}

// A device path whose last component lies directly in the device root ("\name" or "\*").
bool NamesRootEntry(const wchar_t* path) {
    // Example: "\name" and "\*" are root entries. "\" (empty name), "\\server" (UNC) and "\a\b"
    // (nested) are not.
    return path[0] == L'\\' && path[1] != L'\\' && path[1] != 0 && wcschr(path + 1, L'\\') == nullptr;
}

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

// INVALID_FILE_ATTRIBUTES passes through untouched, so callers still see the failure. Otherwise
// the host-only bits are cleared, and only a folder that is a card gets the temporary bit back.
// For example, a host directory with 0x110 becomes 0x10, or stays 0x110 if it is a card.
DWORD DeviceAttributes(DWORD hostAttributes, bool isCard) {
    if (hostAttributes == INVALID_FILE_ATTRIBUTES) return hostAttributes;
    DWORD attributes = hostAttributes & ~kHostOnlyAttributes;
    if (isCard && (attributes & FILE_ATTRIBUTE_DIRECTORY)) attributes |= kAttrTemporary;
    return attributes;
}

// Search state behind a DevFindFirst handle: the owned host search, whether the pattern lies in
// the device root, and the card names. The card names are read once when the search begins, so a
// change to the setting during the search is not seen.
struct DeviceFind {
    UniqueHostFind host;
    bool atRoot = false;
    std::vector<std::wstring> cards;

    bool IsCard(const wchar_t* name) const {
        for (const auto& card : cards)
            if (_wcsicmp(card.c_str(), name) == 0) return true;
        return false;
    }
    // Copies the record, then replaces its attributes with the device view. Card marking applies
    // only when the search is in the root.
    void Convert(const WIN32_FIND_DATAW& from, CeFindData* to) const {
        ToCeFindData(from, to);
        to->attributes = DeviceAttributes(from.dwFileAttributes, atRoot && IsCard(from.cFileName));
    }
};

} // namespace

std::wstring DeviceRoot() {
    wchar_t value[MAX_PATH * 2];
    // GetEnvironmentVariableW returns the needed size when the buffer is too small, so only a
    // length below the buffer size is taken as a complete value.
    DWORD length = GetEnvironmentVariableW(kRootVariable, value, MAX_PATH * 2);
    std::wstring root;
    if (length > 0 && length < MAX_PATH * 2) root.assign(value, length);
    if (root.empty()) root = ReadRootSetting();
    if (root.empty()) {
        // Falls back to a Device folder beside ModuleFolder's result, or ".\Device" when that
        // result is empty.
        const std::wstring program = ModuleFolder(nullptr);
        root = (program.empty() ? L"." : program) + L"\\Device";
    }
    TrimTrailingSeparators(root);
    return root;
}

bool MapDevicePath(const wchar_t* path, std::wstring* hostPath) {
    if (!path || !hostPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The device has no "..": a path must not climb out of the device root.
    if (path[0] == L'\\' && path[1] != L'\\' && HasParentComponent(path)) {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    if (path[0] != L'\\' || path[1] == L'\\') {
        hostPath->assign(path);
        return true;
    }
    std::wstring mapped = DeviceRoot();
    // A bare "\" appends a separator, so the root maps to e.g. "C:\Dev\", while "\x" maps to
    // "C:\Dev\x".
    mapped.append(path[1] ? path : L"\\");
    // Results of 32000 characters or more fail with ERROR_FILENAME_EXCED_RANGE (206), which is the
    // error the header names.
    if (mapped.size() >= 32000) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // A device path of 259 characters can exceed the host's limit once the root is in front.
    if (mapped.size() >= MAX_PATH - 12 && mapped.size() > 2 && mapped[1] == L':') {
        for (auto& c : mapped)
            if (c == L'/') c = L'\\';
        mapped.insert(0, L"\\\\?\\");
    }
    // The swap hands over the built string without a copy. Every failure path above leaves
    // *hostPath untouched.
    hostPath->swap(mapped);
    return true;
}

std::vector<std::wstring> StorageCardNames() {
    std::vector<std::wstring> names;
    RegistryKey key(HKEY_LOCAL_MACHINE, kDeviceKey);
    // The setting is read on every call. When the key or the MULTI_SZ value cannot be read, the
    // single default name is used.
    if (key.Open(nullptr, false) && key.ReadMultiString(L"StorageCards", &names)) return names;
    return {L"Storage Card"};
}

// The comparison ignores case, so "storage card" matches the default.
bool IsStorageCardName(const wchar_t* name) {
    if (!name) return false;
    for (const auto& card : StorageCardNames())
        if (_wcsicmp(card.c_str(), name) == 0) return true;
    return false;
}

void ToCeFindData(const WIN32_FIND_DATAW& from, CeFindData* to) {
    to->attributes = from.dwFileAttributes;
    to->creationTime = from.ftCreationTime;
    to->lastAccessTime = from.ftLastAccessTime;
    to->lastWriteTime = from.ftLastWriteTime;
    to->sizeHigh = from.nFileSizeHigh;
    to->sizeLow = from.nFileSizeLow;
    // The host gives no object identifier, so oid is 0 in every converted record.
    to->oid = 0;
    static_assert(sizeof(to->name) == sizeof(from.cFileName), "both records hold 260 characters");
    // Both name buffers are MAX_PATH wide, and the last character is forced to zero so the copy
    // stays terminated.
    memcpy(to->name, from.cFileName, sizeof(to->name));
    to->name[MAX_PATH - 1] = 0;
}

HANDLE DevFindFirst(const wchar_t* path, CeFindData* data) {
    std::wstring host;
    if (!MapDevicePath(path, &host)) return INVALID_HANDLE_VALUE;
    // The unique_ptr frees the search record on each early return. Only on success is it released
    // to the caller as the handle.
    std::unique_ptr<DeviceFind> find(new (std::nothrow) DeviceFind);
    if (!find) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    // Decided on the device path before mapping, since the host path has the root in front.
    find->atRoot = NamesRootEntry(path);
    if (find->atRoot) find->cards = StorageCardNames();
    WIN32_FIND_DATAW found;
    find->host.Reset(FindFirstFileExW(host.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                      FIND_FIRST_EX_LARGE_FETCH));
    // On failure the last error is FindFirstFileExW's.
    if (!find->host) return INVALID_HANDLE_VALUE;
    // Skips "." and "..". A folder holding only those reports ERROR_FILE_NOT_FOUND, so an empty
    // folder lists nothing.
    while (IsDotEntry(found.cFileName)) {
        if (!FindNextFileW(find->host.Get(), &found)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    }
    find->Convert(found, data);
    return reinterpret_cast<HANDLE>(find.release());
}

BOOL DevFindNext(HANDLE handle, CeFindData* data) {
    auto* find = reinterpret_cast<DeviceFind*>(handle);
    if (!find || handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    WIN32_FIND_DATAW found;
    do {
        // At the end, FALSE carries FindNextFileW's last error, normally ERROR_NO_MORE_FILES.
        if (!FindNextFileW(find->host.Get(), &found)) return FALSE;
    } while (IsDotEntry(found.cFileName));
    find->Convert(found, data);
    return TRUE;
}

BOOL DevFindClose(HANDLE handle) {
    auto* find = reinterpret_cast<DeviceFind*>(handle);
    if (!find || handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Detach takes the host handle out of its wrapper, so it is closed once, here. Its result is
    // kept and returned after the record is deleted.
    const BOOL closed = FindClose(find->host.Detach());
    delete find;
    return closed;
}

bool DevFindFirstEntry(const wchar_t* path, CeFindData* data) {
    // The temporary wrapper closes a successful search at once. A failed search returns false with
    // DevFindFirst's last error.
    return UniqueDevFind(DevFindFirst(path, data)).IsValid();
}

DWORD DevGetAttributes(const wchar_t* path) {
    std::wstring host;
    if (!MapDevicePath(path, &host)) return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = GetFileAttributesW(host.c_str());
    // Only a name directly in the root that matches the setting counts as a card. path + 1 is that
    // name without its leading backslash.
    bool isCard = NamesRootEntry(path) && IsStorageCardName(path + 1);
    return DeviceAttributes(attributes, isCard);
}

BOOL DevGetAttributesEx(const wchar_t* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
    std::wstring host;
    if (!MapDevicePath(path, &host)) return FALSE;
    if (!GetFileAttributesExW(host.c_str(), GetFileExInfoStandard, data)) return FALSE;
    bool isCard = NamesRootEntry(path) && IsStorageCardName(path + 1);
    // Applies the same device view as DevGetAttributes to the attributes of the full record.
    data->dwFileAttributes = DeviceAttributes(data->dwFileAttributes, isCard);
    return TRUE;
}

bool DevPathExists(const wchar_t* path) { return DevGetAttributes(path) != INVALID_FILE_ATTRIBUTES; }

bool DevFolderExists(const wchar_t* path) {
    const DWORD attributes = DevGetAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DevFileExists(const wchar_t* path) {
    const DWORD attributes = DevGetAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL DevSetAttributes(const wchar_t* path, DWORD attributes) {
    std::wstring host;
    if (!MapDevicePath(path, &host)) return FALSE;
    // The host-only bits are removed, so the bits the device never reports, including the
    // temporary bit listings give cards, are not set on the host.
    return SetFileAttributesW(host.c_str(), attributes & ~kHostOnlyAttributes);
}

HANDLE DevCreateFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    std::wstring host;
    if (!MapDevicePath(path, &host)) return INVALID_HANDLE_VALUE;
    // The same bits are removed from the flags. For example, FILE_ATTRIBUTE_TEMPORARY asked for by
    // a caller never reaches the host.
    return CreateFileW(host.c_str(), access, share, nullptr, disposition, flags & ~kHostOnlyAttributes, nullptr);
}

BOOL DevMoveFile(const wchar_t* from, const wchar_t* to) {
    std::wstring hostFrom, hostTo;
    // Both paths are mapped before any call. If either fails, FALSE returns with MapDevicePath's
    // last error and nothing is touched.
    if (!MapDevicePath(from, &hostFrom) || !MapDevicePath(to, &hostTo)) return FALSE;
    return MoveFileW(hostFrom.c_str(), hostTo.c_str());
}

BOOL DevMoveFileEx(const wchar_t* from, const wchar_t* to, DWORD flags) {
    std::wstring hostFrom, hostTo;
    if (!MapDevicePath(from, &hostFrom) || !MapDevicePath(to, &hostTo)) return FALSE;
    return MoveFileExW(hostFrom.c_str(), hostTo.c_str(), flags);
}

BOOL DevCopyFile(const wchar_t* from, const wchar_t* to, BOOL failIfExists) {
    std::wstring hostFrom, hostTo;
    if (!MapDevicePath(from, &hostFrom) || !MapDevicePath(to, &hostTo)) return FALSE;
    return CopyFileW(hostFrom.c_str(), hostTo.c_str(), failIfExists);
}

BOOL DevDeleteFile(const wchar_t* path) {
    std::wstring host;
    if (!MapDevicePath(path, &host)) return FALSE;
    return DeleteFileW(host.c_str());
}

BOOL DevCreateFolder(const wchar_t* path) {
    std::wstring host;
    if (!MapDevicePath(path, &host)) return FALSE;
    return CreateDirectoryW(host.c_str(), nullptr);
}

BOOL DevRemoveFolder(const wchar_t* path) {
    std::wstring host;
    if (!MapDevicePath(path, &host)) return FALSE;
    return RemoveDirectoryW(host.c_str());
}

BOOL DevFreeSpace(const wchar_t* path, ULARGE_INTEGER* available, ULARGE_INTEGER* total, ULARGE_INTEGER* free) {
    std::wstring host;
    if (!MapDevicePath(path, &host)) return FALSE;
    // A device-rooted path reports the space of the host volume that holds the device root.
    return GetDiskFreeSpaceExW(host.c_str(), available, total, free);
}

} // namespace platform
