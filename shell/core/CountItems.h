// CountItems as every namespace implements it: the selected items and all their descendants are
// appended to the array so that every folder comes before everything inside it (the engine creates
// folders in this order and deletes in the reverse order). Shared by the shell's and the extensions'
// folders: it reaches the array only through its operations and its documented vector.
#pragma once

#include "vshell/Folder.h"
#include "vshell/PidlArray.h"

namespace shell {

// What CountItems needs of the namespace it runs for.
struct FolderExpander {
    // Appends the children of `folder` to `array` (each through AllocItem, as Next does). A failure
    // (out of memory, a folder that cannot be listed) stops the whole count with that result.
    virtual HRESULT AppendChildren(PIDL folder, DynPidlArray* array) = 0;
    // Size in bytes of a non-folder item.
    virtual uint64_t SizeOf(PIDL item) = 0;
};

// Copies each of `items` into `array`, expands folders (recursively with `recursive`), counts the
// non-folders and sums their sizes. Top-level non-folders count their size only when they are
// file-system items. The result order: each selected item, followed by the files directly inside
// it; then, for each subfolder in the order found, the subfolder, its files and its own subfolders
// in the same way.
HRESULT CountItemsInOrder(DynPidlArray* array, uint32_t count, const PIDL* items, bool recursive,
                          FolderExpander& expander, uint32_t* fileCount, uint64_t* bytes);

} // namespace shell
