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

// Whether a name from an index (a stored name, or the last component of an original path) may name
// a file in a bin: one plain name the platform stores as it is, and not one of the bin's own (an
// index from elsewhere could name anything).
bool UsableBinName(std::wstring_view name);

// The `n`th name (n >= 2) a file named `name` may take in a bin when its own is taken there:
// "readme (2).txt", "Makefile (2)"; the extension stays last, so that the bin's views know the type.
std::wstring NumberedName(std::wstring_view name, unsigned n);

// Whether `stored` is a name the bin may have given a file named `name`: the name itself or one of
// its numbered names. An entry whose stored name is not is no record of that file (an index from
// elsewhere could tie any file of the bin to any place).
bool IsNameInBinOf(std::wstring_view stored, std::wstring_view name);

// `name` folded as the file system folds names for comparing, for use as a key.
std::wstring NameKey(std::wstring_view name);

// A path that a recycled file may be put back to: a device path ("\" and no drive or server) below
// 260 characters whose components are all plain names.
bool IsRestorablePath(std::wstring_view path);

} // namespace shell
