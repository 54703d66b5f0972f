// MoveToRecycleBin: a deleted file goes into its volume's bin and is recorded in the bin's index.
#include "RecycleBin.h"
#include "BinLocation.h"
#include "NetworkFolder.h"
#include "RecycleIndex.h"
#include "VolumeCapacity.h"
#include "device/Device.h"

#include <string>

namespace shell {
namespace {

uint32_t LastErrorOr(uint32_t fallback) {
    const DWORD error = GetLastError();
    return error ? error : fallback;
}

bool UnderNetworkFolder(std::wstring_view path) {
    const std::wstring_view network = common::NetworkFolderName();
    return path.size() >= network.size() && SameName(path.substr(0, network.size()), network) &&
           (path.size() == network.size() || path[network.size()] == L'\\');
}

// Makes the bin's folder (hidden) when it is missing; false when there is no folder there.
bool EnsureBinFolder(const std::wstring& bin) {
    if (platform::DevFolderExists(bin.c_str())) return true;
    if (!platform::DevCreateFolder(bin.c_str())) return platform::DevFolderExists(bin.c_str());
    platform::DevSetAttributes(bin.c_str(), FILE_ATTRIBUTE_HIDDEN);
    return true;
}

// The user deletes a file that lies in the bin: it goes for good, and its entry with it (only once
// the file is gone, so that a file that stays keeps its record).
uint32_t DeleteFromBin(const std::wstring& path, const std::wstring& bin, std::wstring_view name) {
    const DWORD attributes = platform::DevGetAttributes(path.c_str());
    if (attributes & FILE_ATTRIBUTE_READONLY)
        platform::DevSetAttributes(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!platform::DevDeleteFile(path.c_str())) {
        const uint32_t error = LastErrorOr(ERROR_ACCESS_DENIED);
        platform::DevSetAttributes(path.c_str(), attributes);
        return error;
    }
    RecycleIndex index(bin, false);
    const int entry = index.FindEntry(name, nullptr);
    if (entry >= 0) index.RemoveEntries(static_cast<uint32_t>(entry), static_cast<uint32_t>(entry));
    return 0;
}

// Moves the file into the bin, replacing a file of the same name there (in one step, so that the
// file in the bin is lost only when the new one takes its place).
uint32_t MoveIntoBin(const std::wstring& path, const std::wstring& recycled) {
    if (platform::DevMoveFile(path.c_str(), recycled.c_str())) return 0;
    const uint32_t error = LastErrorOr(ERROR_ACCESS_DENIED);
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return error;
    const DWORD attributes = platform::DevGetAttributes(recycled.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return error;
    platform::DevSetAttributes(recycled.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (platform::DevMoveFileEx(path.c_str(), recycled.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
    const uint32_t replaceError = LastErrorOr(ERROR_ACCESS_DENIED);
    platform::DevSetAttributes(recycled.c_str(), attributes);
    return replaceError;
}

} // namespace

uint32_t MoveToRecycleBin(const wchar_t* path, uint32_t percentage) {
    if (!path || path[0] != L'\\' || path[1] == L'\\') return kNotRecyclable;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!platform::DevGetAttributesEx(path, &data)) return LastErrorOr(ERROR_FILE_NOT_FOUND);
    const std::wstring original(path);
    const std::wstring_view name = LastComponent(original);
    // Folders are deleted after their contents; the bin holds files only.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || data.nFileSizeHigh != 0 ||
        UnderNetworkFolder(original) || name.empty() || IsBinBookkeepingName(name))
        return kNotRecyclable;

    const std::wstring bin = BinFolderOf(path);
    const std::wstring recycled = bin + L"\\" + std::wstring(name);
    if (bin.empty() || recycled.size() > static_cast<size_t>(kMaxPath)) return kNotRecyclable;
    if (SameName(recycled, original)) return DeleteFromBin(original, bin, name);

    const uint64_t size = data.nFileSizeLow;
    if (!EnsureBinFolder(bin)) return kNotRecyclable;
    const uint64_t limit = BinLimit(VolumeCapacity(bin), percentage);
    if (size >= limit) return kNotRecyclable;

    // Without the index (another operation holds it) the file still goes to the bin, unrecorded.
    RecycleIndex index(bin, true);
    const uint32_t moved = MoveIntoBin(original, recycled);
    if (moved) return moved;
    if (!index.IsValid()) return 0;
    // Older entries of this name recorded a file that is no longer there; left in place they would
    // be restored in its stead or, when trimmed, delete the file that just came in.
    index.RemoveEntriesNamed(name);
    if (!index.AddEntry(size, original)) {
        // A file the index cannot record could never go back: it goes back now instead.
        const uint32_t error = LastErrorOr(ERROR_WRITE_FAULT);
        if (platform::DevMoveFile(recycled.c_str(), original.c_str())) return error;
        return 0;
    }
    index.Trim(limit);
    return 0;
}

bool IsRecycleBinOwnFile(const wchar_t* name) {
    return name && IsBinBookkeepingName(name);
}

} // namespace shell
