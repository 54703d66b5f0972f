// MoveToRecycleBin: a deleted file goes into its volume's bin and is recorded in the bin's index.
#include "RecycleBin.h"
#include "BinLocation.h"
#include "NetworkFolder.h"
#include "RecycleIndex.h"
#include "VolumeCapacity.h"
#include "device/Device.h"

#include <string>
#include <unordered_set>

namespace shell {
namespace {

// Numbered names tried for one file before the bin gives up on it.
constexpr unsigned kMaxNumberedNames = 100000;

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
    // An entry left behind (the index held meanwhile) names a file that is gone: the next file to
    // take that name forgets it.
    RecycleIndex index(bin, false, kIndexWaitMs);
    const int entry = index.FindEntry(name, nullptr);
    if (entry >= 0) index.RemoveEntries(static_cast<uint32_t>(entry), static_cast<uint32_t>(entry));
    return 0;
}

// Moves the file into the bin under a name that is free there: its own, else the first numbered
// one that neither a file in the bin nor an entry of the index has. Nothing in the bin is ever
// replaced; the move itself finds out whether a name is free. 0 with the name taken, or an error.
uint32_t MoveIntoBin(const std::wstring& path, const std::wstring& bin, std::wstring_view name,
                     const RecycleIndex& index, std::wstring* nameInBin) {
    std::unordered_set<std::wstring> recorded;
    for (const IndexEntry& entry : index.Model().entries)
        recorded.insert(NameKey(NameInBin(entry)));
    for (unsigned n = 1; n <= kMaxNumberedNames; ++n) {
        const std::wstring candidate = n == 1 ? std::wstring(name) : NumberedName(name, n);
        const std::wstring recycled = bin + L"\\" + candidate;
        if (recycled.size() > static_cast<size_t>(kMaxPath)) return kNotRecyclable;
        // The own name even when an entry has it: if the move succeeds that entry's file is gone.
        if (n > 1 && recorded.count(NameKey(candidate))) continue;
        if (platform::DevMoveFile(path.c_str(), recycled.c_str())) {
            *nameInBin = candidate;
            return 0;
        }
        const uint32_t error = LastErrorOr(ERROR_ACCESS_DENIED);
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return error;
    }
    return kNotRecyclable;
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
    if (bin.empty()) return kNotRecyclable;
    if (SameName(bin + L"\\" + std::wstring(name), original)) return DeleteFromBin(original, bin, name);
    if (bin.size() + 1 + name.size() > static_cast<size_t>(kMaxPath)) return kNotRecyclable;

    const uint64_t size = data.nFileSizeLow;
    if (!EnsureBinFolder(bin)) return kNotRecyclable;
    const uint64_t limit = BinLimit(VolumeCapacity(bin), percentage);
    if (size >= limit) return kNotRecyclable;

    // A file the index does not record could never go back, and a bin whose index cannot be read
    // cannot tell which names are taken: without the index the file stays where it is.
    RecycleIndex index(bin, true, kIndexWaitMs);
    if (!index.IsValid())
        return index.How() == RecycleIndex::Opened::Locked ? kErrRecycleBinBusy : kErrRecycleBinIndex;
    std::wstring nameInBin;
    if (const uint32_t moved = MoveIntoBin(original, bin, name, index, &nameInBin)) return moved;
    // Entries that had this name recorded a file that is no longer there; left in place they would be
    // restored in its stead or, when trimmed, delete the file that just came in.
    index.RemoveEntriesNamed(nameInBin);
    if (!index.AddEntry(size, original, nameInBin)) {
        // Unrecorded it could never go back: it goes back now instead, and the user is told.
        const std::wstring recycled = bin + L"\\" + nameInBin;
        platform::DevMoveFile(recycled.c_str(), original.c_str());
        return kErrRecycleBinIndex;
    }
    index.Trim(limit);
    return 0;
}

bool IsRecycleBinOwnFile(const wchar_t* name) {
    return name && IsBinBookkeepingName(name);
}

} // namespace shell
