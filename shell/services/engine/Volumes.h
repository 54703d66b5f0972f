// Where paths lie for the engine's checks: on which volume (the device's own storage or a storage
// card), and where a selected item lies against the destination folder.
#pragma once

#include <string>

namespace shell {

// The volume of a device path: "" for the device's own storage, else the storage card's folder name
// (the first component, when it carries the storage-card attribute 0x100).
std::wstring VolumeOf(const std::wstring& path);
// Both paths on one volume (a rename can move between them).
bool OnSameVolume(const std::wstring& a, const std::wstring& b);

enum class SelectionPlace {
    Elsewhere,
    InDestination,       // directly in the destination folder
    ContainsDestination, // the destination is the item or lies inside it
};
// `destinationFolder` ends with "\"; paths compare without regard to case.
SelectionPlace PlaceOf(const std::wstring& item, const std::wstring& destinationFolder);

// True when `path` is `folder` or lies inside it (case-insensitive).
bool IsSameOrInside(const std::wstring& path, const std::wstring& folder);

} // namespace shell
