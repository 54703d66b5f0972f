// Item names and the walk from an item to its archive.
#include "ArchiveItem.h"
#include "ArchiveFile.h"
#include "ArchiveRegistry.h"
#include "vshell/Folder.h"

#include <string.h>

namespace zipshell {

size_t ArchiveItemBytes(size_t length) {
    // The record holds the fixed part plus room for length + 2 wide characters: a 5-character name
    // takes kArchiveItemFixed + 7 * sizeof(wchar_t) bytes.
    return kArchiveItemFixed + (length + 2) * sizeof(wchar_t);
}

void SetNameOffsets(ArchiveItem* item) {
    const wchar_t* name = item->name;
    const wchar_t* slash = wcsrchr(name, L'\\');
    item->nameOffset = slash ? static_cast<int32_t>(slash - name + 1) : 0;
    const wchar_t* dot = wcsrchr(name + item->nameOffset, L'.');
    // extOffset stays 0 for folders, for names without a dot and for last parts that begin with
    // one, so 0 always means no extension: "d\a.txt" gives nameOffset 2 and extOffset 3.
    item->extOffset = (dot && !IsFolderItem(&item->header) && dot != name + item->nameOffset)
                          ? static_cast<int32_t>(dot - name)
                          : 0;
}

std::wstring FullPathOf(PIDL item) {
    wchar_t buffer[kAbsoluteNameChars];
    // Emptied first so that a handler writing nothing yields "".
    buffer[0] = 0;
    item->handler->GetDisplayName(item, kShowFullPath, buffer, kAbsoluteNameChars);
    return buffer;
}

bool Locate(PIDL item, bool open, ArchiveFile** archive, std::wstring* innerPath) {
    *archive = nullptr;
    innerPath->clear();
    if (!item) return false;
    if (IsArchiveFileItem(item)) {
        FileItem* file = AsFileItem(item);
        // The opened archive is stored in the file item, so later calls without `open` still find
        // it.
        if (!file->archive && open) {
            ArchiveFile* opened = TheRegistry().Open(FullPathOf(item));
            file->archive = reinterpret_cast<ArchiveObject*>(opened);
        }
        *archive = reinterpret_cast<ArchiveFile*>(file->archive);
        return *archive != nullptr;
    }
    if (!IsArchiveNamespaceItem(item) || IsParentEntry(item)) return false;
    ArchiveItem* entry = AsArchiveItem(item);
    if (item->kind & kKindAbsolute) {
        *archive = entry->archive;
        if (!*archive) return false;
        // The name is the archive's path, then the path inside it.
        const std::wstring full = entry->name;
        const std::wstring root = (*archive)->Path();
        // The inner path is set only when the name starts with the archive path (any case)
        // followed by at least two more characters: root "\a.zip" and name "\a.zip\d\f" give
        // "d\f". Otherwise it stays "", the archive's root.
        if (full.size() > root.size() + 1 && _wcsnicmp(full.c_str(), root.c_str(), root.size()) == 0)
            innerPath->assign(full, root.size() + 1, std::wstring::npos);
        return true;
    }
    // Relative items: the names up to the first item that is not ours.
    std::wstring path;
    PIDL at = item;
    // Each relative name is put in front of the ones below it; the walk stops at an absolute item
    // or at an item of another namespace.
    while (at && IsArchiveNamespaceItem(at) && !(at->kind & kKindAbsolute)) {
        const std::wstring name = AsArchiveItem(at)->name;
        path = path.empty() ? name : name + L"\\" + path;
        at = at->parent;
    }
    if (!at) return false;
    std::wstring prefix;
    // That item's own inner path is joined in front: prefix "d" and path "e\f" give "d\e\f".
    if (!Locate(at, open, archive, &prefix)) return false;
    *innerPath = prefix.empty() ? path : prefix + L"\\" + path;
    return true;
}

} // namespace zipshell
