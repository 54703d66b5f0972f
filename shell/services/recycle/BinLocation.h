// Where the bins lie: "~Recycled" at the root of the device and at the root of each storage card;
// and which names inside a bin are the bin's own files rather than recycled ones.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

constexpr wchar_t kBinFolderName[] = L"~Recycled";
constexpr wchar_t kIndexFileName[] = L"~Recycle.rrb";
// Damaged indexes are kept in this hidden folder of the bin, out of the bin's listing, which shows
// files only.
constexpr wchar_t kSetAsideFolderName[] = L"~Recycle.bad";

// The bin of a device path: the card's when the path's first component is a storage card (attribute
// 0x100) and the path goes on below it, else the root's. Empty for a path that is not a device path.
std::wstring BinFolderOf(const wchar_t* path);

// Every bin there may be: the root's, then each mounted card's (the network folder is no card).
std::vector<std::wstring> AllBinFolders();

// What follows the last backslash of a path (all of it without one).
std::wstring_view LastComponent(std::wstring_view path);

// Case-insensitive equality, as the file system compares names.
bool SameName(std::wstring_view a, std::wstring_view b);

// The index, its working copy and the folder of indexes set aside ("~Recycle.rrb",
// "~Recycle.rrb2", "~Recycle.bad"): names in the bin that are no recycled files.
bool IsBinBookkeepingName(std::wstring_view name);

// The name a file recycled from `originalPath` has in its bin: the path's last component when it is
// one plain name the bin can hold and not one of the bin's own; empty otherwise (an index from
// elsewhere could name anything).
std::wstring RecycledNameOf(std::wstring_view originalPath);

// A path that a recycled file may be put back to: a device path ("\" and no drive or server) below
// 260 characters whose components are all plain names.
bool IsRestorablePath(std::wstring_view path);

} // namespace shell
