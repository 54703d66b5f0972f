// Building, naming and freeing file items, and composing full paths by walking parents.
#pragma once

#include "vshell/Items.h"

#include <string>

namespace shell {

struct FileItemOptions {
    const CeFindData* find = nullptr; // attributes, time and size; without it the caller sets attributes
    PIDL parent = nullptr;
    bool absolute = false;            // `text` is a full path
    bool networkRoot = false;
    DynPidlArray* pool = nullptr;     // allocate from this array (and append to it) instead of the heap
};

// A new file item named `text`, classified as device root, storage card, network folder or entry, or
// archive; null when memory or the record's 16-bit size runs out.
PIDL CreateFileItem(const wchar_t* text, const FileItemOptions& options);

// Copies `name` into the item (which must have room) and recomputes both offsets.
void SetFileItemName(FileItem* item, const wchar_t* name);

// The full path of a file item into `buffer` of `size` characters; returns its length. A path that
// does not fit (or a parent chain that never ends) gives "" and 0, whatever the item's kind.
size_t FullPathOf(const ItemHeader* item, wchar_t* buffer, size_t size);

// The full path of an item into a string; false when it does not fit in a device path or is not one.
bool DevicePathOf(PIDL item, std::wstring* path);

// The size in bytes of a file item that is not a folder: the record's, or the platform's answer for
// a file of 4 GB and more, whose size the record cannot hold (0xFFFFFFFF when the platform cannot
// tell either).
uint64_t FileItemSize(PIDL item);

// Releases the item on its handler and frees a heap item.
void FreeItem(PIDL item);

inline const wchar_t* NamePart(const FileItem* item) { return item->name + item->nameOffset; }

} // namespace shell
