// The items of the archive namespace (namespace type 0x40): folders and files inside an archive,
// roots that name an archive, and the ".." entry. Enumerated items live in their DynPidlArray and
// point at their folder item; absolute items hold the full path as their name.
//
// `archive` points at the archive's ArchiveFile, which lives in the module's registry until the
// module is destroyed: items never own it.
#pragma once

#include "vshell/Items.h"

#include <string>

namespace zipshell {

class ArchiveFile;

struct ArchiveItem {
    ItemHeader header;
    uint32_t size;       // uncompressed size; 0xFFFFFFFF for 4 GiB and more (see `exactSize`)
    uint32_t packedSize; // the same for the compressed size
    uint32_t id;         // the entry's ordinal (kept while the archive is mounted)
    FILETIME writeTime;  // UTC, from the entry's local DOS time; zero for none
    ArchiveFile* archive;
    int32_t nameOffset; // index after the last "\" of name
    int32_t extOffset;  // index of the extension's "." (files only); 0 = none
    uint64_t exactSize; // the uncompressed size in full (kShowExactSize)
    wchar_t name[1];
};

constexpr size_t kArchiveItemFixed = offsetof(ArchiveItem, name);
// Absolute items have one size, so that any path fits.
constexpr size_t kAbsoluteArchiveItemBytes = kArchiveItemFixed + kAbsoluteNameChars * sizeof(wchar_t);

inline ArchiveItem* AsArchiveItem(PIDL item) { return reinterpret_cast<ArchiveItem*>(item); }

inline bool IsParentEntry(PIDL item) { return (item->attributes & kItemParentEntry) != 0; }
// A file-system item that is an archive (the archive proxy hands it to this namespace).
inline bool IsArchiveFileItem(PIDL item) {
    return NamespaceOf(item) == kKindFileSystem && (item->attributes & kItemArchive) != 0;
}
inline bool IsArchiveNamespaceItem(PIDL item) { return NamespaceOf(item) == kKindArchive; }

// Record size of a relative item whose name has `length` characters.
size_t ArchiveItemBytes(size_t length);
// Sets nameOffset and extOffset from the name.
void SetNameOffsets(ArchiveItem* item);

// The archive an item belongs to and the item's path inside it ("" for the root): for a file-system
// archive item, its ArchiveFile (opened through the registry when `open`, and stored in it); for
// an item of this namespace, the walk up to its root. False when neither can be had.
bool Locate(PIDL item, bool open, ArchiveFile** archive, std::wstring* innerPath);

// The full path of a file-system item or an archive item (display kind 16).
std::wstring FullPathOf(PIDL item);

} // namespace zipshell
