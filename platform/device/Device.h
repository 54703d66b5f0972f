// The device: maps device paths ("\" rooted, no drive letter) onto a folder of the host, and wraps
// every file call the system makes so that it sees the device's view (storage cards carry the
// temporary attribute 0x100 on their root folders).
//
// The root is, in this order: the environment variable VSHELL_DEVICE_ROOT, the string `Root` under
// HKLM\Software\Vendra\Device, or the folder "Device" beside the program. Paths with a drive letter,
// UNC paths and relative paths pass unchanged. The wrappers have the meaning of the Win32 calls of
// the same names and set the thread's last error the same way.
#pragma once

#include "handles/UniqueHandle.h"
#include "vshell/Types.h"
#include <string>
#include <vector>

namespace platform {

// The host folder "\" maps to, without a trailing backslash.
std::wstring DeviceRoot();

// Host path of a device path; false (last error 206) when the result cannot be formed.
bool MapDevicePath(const wchar_t* path, std::wstring* hostPath);

// Names of the device root's folders that are storage cards (HKLM\Software\Vendra\Device
// `StorageCards`, MULTI_SZ, default "Storage Card").
std::vector<std::wstring> StorageCardNames();
bool IsStorageCardName(const wchar_t* name);

// Find handles of these calls are the wrappers' own; close them with DevFindClose only.
HANDLE DevFindFirst(const wchar_t* path, CeFindData* data);
BOOL DevFindNext(HANDLE find, CeFindData* data);
BOOL DevFindClose(HANDLE find);

struct DevFindTraits {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle find) noexcept { DevFindClose(find); }
};
using UniqueDevFind = UniqueHandle<DevFindTraits>;

// The first entry a path or pattern names, without keeping the search; false (with the last error
// of DevFindFirst) when there is none.
bool DevFindFirstEntry(const wchar_t* path, CeFindData* data);

DWORD DevGetAttributes(const wchar_t* path);
BOOL DevGetAttributesEx(const wchar_t* path, WIN32_FILE_ATTRIBUTE_DATA* data);
// Whether the path names anything, a folder, or a file (anything but a folder); for a path that names
// nothing the last error is DevGetAttributes's.
bool DevPathExists(const wchar_t* path);
bool DevFolderExists(const wchar_t* path);
bool DevFileExists(const wchar_t* path);
BOOL DevSetAttributes(const wchar_t* path, DWORD attributes);
HANDLE DevCreateFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
BOOL DevMoveFile(const wchar_t* from, const wchar_t* to);
// With MOVEFILE_REPLACE_EXISTING an existing file is replaced in one step.
BOOL DevMoveFileEx(const wchar_t* from, const wchar_t* to, DWORD flags);
BOOL DevCopyFile(const wchar_t* from, const wchar_t* to, BOOL failIfExists);
BOOL DevDeleteFile(const wchar_t* path);
BOOL DevCreateFolder(const wchar_t* path);
BOOL DevRemoveFolder(const wchar_t* path);
BOOL DevFreeSpace(const wchar_t* path, ULARGE_INTEGER* available, ULARGE_INTEGER* total, ULARGE_INTEGER* free);

// Converts the desktop find record to the device's.
void ToCeFindData(const WIN32_FIND_DATAW& from, CeFindData* to);

} // namespace platform
