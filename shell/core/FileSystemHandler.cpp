// File-item operations of the file-system namespace.
#include "FileSystemHandler.h"
#include "ArchiveProxy.h"
#include "FileItems.h"
#include "FileSystemColumns.h"
#include "NetworkShellFolder.h"
#include "services/Confirmation.h"
#include "services/recycle/RecycleBin.h"
#include "DateTime.h"
#include "Language.h"
#include "ShellResources.h"
#include "device/Device.h"
#include "vshell/UiObjects.h"

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

namespace shell {
namespace {

// Size of the path buffers here, in characters, not counting the terminator.
constexpr size_t kPathChars = 2048;

// Uses new without exceptions, so a failed allocation returns E_OUTOFMEMORY instead of throwing.
template <typename Folder> HRESULT MakeFolder(HWND owner, ShellFolder** folder) {
    if (!folder) return E_FAIL;
    *folder = new (std::nothrow) Folder(owner);
    return *folder ? 0 : E_OUTOFMEMORY;
}

class FileSystemHandler final : public FileItemHandler {
public:
    // The two handlers differ only in the folder class they create. Every item operation is shared
    // through FileItemHandler.
    HRESULT CreateFolder(HWND owner, ShellFolder** folder) override { return MakeFolder<FileSystemFolder>(owner, folder); }
};

class NetworkHandler final : public FileItemHandler {
public:
    HRESULT CreateFolder(HWND owner, ShellFolder** folder) override {
        return MakeFolder<NetworkShellFolder>(owner, folder);
    }
};

FileSystemHandler g_fileSystem;
NetworkHandler g_network;

bool IsParentEntry(PIDL item) { return (item->attributes & kItemParentEntry) != 0; }

// Writes `text` into the buffer, cut to its size; returns the buffer.
const wchar_t* Put(wchar_t* buffer, uint32_t size, const wchar_t* text) {
    if (!buffer || size == 0) return nullptr;
    wcsncpy(buffer, text, size - 1);
    buffer[size - 1] = 0;
    return buffer;
}

int CompareNames(const FileItem* a, const FileItem* b) { return _wcsicmp(NamePart(a), NamePart(b)); }

// A three-way comparison: -1, 0 or 1.
template <typename T> int Order(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// An offset of 0 counts as no extension. Items without one sort before the rest, and equal
// extensions fall back to the name.
int CompareExtensions(const FileItem* a, const FileItem* b) {
    if (!a->extOffset && !b->extOffset) return CompareNames(a, b);
    if (!a->extOffset) return -1;
    if (!b->extOffset) return 1;
    int order = _wcsicmp(a->name + a->extOffset + 1, b->name + b->extOffset + 1);
    return order ? order : CompareNames(a, b);
}

int CompareFolderPaths(const FileItem* a, const FileItem* b) {
    // Items whose names hold a folder part ("\dir\name") compare by that part first.
    const wchar_t* nameA = NamePart(a);
    const wchar_t* nameB = NamePart(b);
    // nameOffset - 1 is the length of the folder part without its last backslash. "\a\x" and
    // "\ab\y" compare "\a" with "\ab": the common two characters are equal, so the shorter folder
    // comes first.
    if (a->nameOffset > 0 && b->nameOffset > 0) {
        const size_t lengthA = a->nameOffset - 1, lengthB = b->nameOffset - 1;
        const size_t common = lengthA < lengthB ? lengthA : lengthB;
        int order = _wcsnicmp(a->name, b->name, common);
        if (!order) order = Order(lengthA, lengthB);
        return order ? order : _wcsicmp(nameA, nameB);
    }
    return _wcsicmp(a->name, b->name);
}

// A folder (by device path) that holds a subfolder or, failing that, an archive.
bool FolderHasSubfolders(const wchar_t* path) {
    // Stops at the first directory found. The archive check runs whenever no subfolder turned up,
    // even if the search failed.
    wchar_t search[kPathChars + 4];
    const size_t length = wcslen(path);
    if (length + 3 > kPathChars) return false;
    wcscpy(search, path);
    wcscpy(search + length, (length && path[length - 1] == L'\\') ? L"*" : L"\\*");
    CeFindData data;
    HANDLE find = platform::DevFindFirst(search, &data);
    bool found = false;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (data.attributes & kAttrDirectory) found = true;
        } while (!found && platform::DevFindNext(find, &data));
        platform::DevFindClose(find);
    }
    return found || TheArchiveProxy()->FolderContainsArchives(path);
}

} // namespace

ItemHandler* TheFileSystemHandler() { return &g_fileSystem; }
ItemHandler* TheNetworkHandler() { return &g_network; }

HRESULT FileItemHandler::GetIcon(PIDL item, uint32_t flags, int32_t* icon) {
    if (!item || !icon) return E_FAIL;
    // Without a standard-icon flag, the icon stored in the item is returned as is.
    if (!(flags & (kIconStandard | kIconStandardOpen))) {
        *icon = item->icon;
        return 0;
    }
    const uint16_t kind = item->kind;
    // The checks go in order of precedence: network, device root, recycle bin, archive, table
    // icon, storage card. Anything else gets the folder icon, open or closed according to the
    // flag.
    if (kind & kKindNetworkFolder) {
        *icon = (kind & 0x2) ? kIconNetworkEntry : (kind & 0x1) ? kIconNetworkRoot : kIconNetworkFolder;
    } else if (kind & kKindDeviceRoot) {
        *icon = kIconDeviceRoot;
    } else if (kind & kKindRecycleBin) {
        *icon = kIconRecycleBin;
    } else if (item->attributes & kItemArchive) {
        *icon = kIconArchive;
    } else if (item->attributes & kItemIconFromTable) {
        *icon = item->icon;
    } else if (item->attributes & kAttrTemporary) {
        *icon = kIconStorageCard;
    } else {
        *icon = (flags & kIconStandardOpen) ? kIconFolderOpen : kIconFolder;
    }
    return 0;
}

HRESULT FileItemHandler::ParseDisplayName(const wchar_t* path, void*, PIDL* item, uint32_t* attributes) {
    if (!item) return E_FAIL;
    *item = nullptr;
    // Only an absolute path without wildcards is accepted. The find call both checks that the path
    // exists and gathers the data for the item.
    if (!path || path[0] != L'\\' || wcspbrk(path, L"*?")) return E_FAIL;
    CeFindData data;
    HANDLE find = platform::DevFindFirst(path, &data);
    if (find == INVALID_HANDLE_VALUE) return E_FAIL;
    platform::DevFindClose(find);
    FileItemOptions options;
    options.find = &data;
    options.absolute = true;
    *item = CreateFileItem(path, options);
    if (!*item) return E_OUTOFMEMORY;
    // attributes is in-out: the caller's requested flags are narrowed by GetAttributesOf.
    if (attributes) GetAttributesOf(1, item, attributes);
    return 0;
}

HRESULT FileItemHandler::MakeAbsolute(PIDL item, PIDL* absolute) {
    if (!absolute) return E_FAIL;
    *absolute = nullptr;
    if (!item) return E_FAIL;
    // The copy is one malloc block: the fixed part plus room for kAbsoluteNameChars characters. It
    // belongs to the caller.
    const size_t bytes = kFileItemFixed + kAbsoluteNameChars * sizeof(wchar_t);
    auto* copy = static_cast<FileItem*>(malloc(bytes));
    if (!copy) return E_OUTOFMEMORY;
    memcpy(copy, item, kFileItemFixed);
    copy->header.cb = static_cast<uint16_t>(bytes);
    copy->header.parent = nullptr;
    // The copy stays in its namespace (network, recycle bin, archive file). The open archive belongs
    // to the archive module and the copy could outlive it; the module finds it again by path.
    copy->header.handler = item->handler;
    copy->header.kind |= kKindAbsolute;
    copy->archive = nullptr;
    wchar_t path[kPathChars + 1];
    // A path that FullPathOf cannot produce frees the copy and fails, leaving *absolute null.
    if (FullPathOf(item, path, kPathChars + 1) == 0) {
        free(copy);
        return E_FAIL;
    }
    SetFileItemName(copy, path);
    *absolute = &copy->header;
    return 0;
}

HRESULT FileItemHandler::SetItemName(PIDL item, const wchar_t* name, uint32_t flags, PIDL* renamed) {
    // renamed starts as the unchanged item, so on any failure the caller still holds a valid
    // pointer.
    if (renamed) *renamed = item;
    if (!item || !name) return kExtensionFailure;
    // An absolute item keeps its folder: only the part after the last "\" is the name.
    std::wstring stored = name;
    const auto* file = AsFileItem(item);
    // For "\a\old" (name offset 3), renaming to "new" stores "\a\new".
    if ((item->kind & kKindAbsolute) && file->nameOffset > 0) stored.insert(0, file->name, file->nameOffset);
    const size_t needed = FileItemRecordSize(stored.size());
    // The record size is kept in 16 bits, so a longer record is refused.
    if (needed > 0xFFFF) return kExtensionFailure;
    if (item->cb < needed) {
        // A pool record cannot be reallocated; the pool pre-sizes it instead.
        if (flags & kRenameInPool) return kExtensionFailure;
        // realloc may move the record. The new pointer reaches the caller only through renamed.
        auto* grown = static_cast<ItemHeader*>(realloc(item, needed));
        if (!grown) return kExtensionFailure;
        item = grown;
    }
    // The record size never shrinks, so a shorter name leaves the block at its allocated size.
    item->cb = static_cast<uint16_t>(needed > item->cb ? needed : item->cb);
    SetFileItemName(AsFileItem(item), stored.c_str());
    if (renamed) *renamed = item;
    return 0;
}

int32_t FileItemHandler::CompareItems(uint32_t key, PIDL a, PIDL b) {
    const bool foldersFirst = (key & kSortFoldersFirst) != 0;
    // The ".." entry goes first when folders sort first, and last otherwise.
    if (IsParentEntry(a)) return foldersFirst ? -1 : 1;
    if (IsParentEntry(b)) return foldersFirst ? 1 : -1;
    const bool folderA = IsFolderItem(a), folderB = IsFolderItem(b);
    // Folders and files are split before any key is compared.
    if (folderA != folderB) return (folderA == foldersFirst) ? -1 : 1;

    const auto* fa = AsFileItem(a);
    const auto* fb = AsFileItem(b);
    const uint32_t kind = key & kShowKindMask;
    // Folders compare only by name, except when sorting by date.
    if (folderA && kind != kShowDateTime && kind != kShowDate) return CompareNames(fa, fb);
    int order = 0;
    switch (kind) {
    case kShowStoredName:
    case kShowDisplayName:
    case kShowFileName:
    case kShowFullPath:
        return CompareNames(fa, fb);
    case kShowSize:
        // Only files of 4 GB and more (0xFFFFFFFF in the record) need the platform's size.
        order = (fa->size == 0xFFFFFFFF || fb->size == 0xFFFFFFFF) ? Order(FileItemSize(a), FileItemSize(b))
                                                                   : Order(fa->size, fb->size);
        break;
    case kShowDateTime:
    case kShowDate:
        order = CompareFileTime(&fa->writeTime, &fb->writeTime);
        break;
    case kShowAttributes:
        order = Order(a->attributes & 0x2067, b->attributes & 0x2067);
        break;
    case kShowExtension:
        return CompareExtensions(fa, fb);
    case kShowParentPath:
        return CompareFolderPaths(fa, fb);
    default:
        return 0;
    }
    // Ties on size, date or attributes fall back to the name.
    return order ? order : CompareNames(fa, fb);
}

// flags is in-out, and each item can only clear bits. The result is what every item in the
// selection allows.
HRESULT FileItemHandler::GetAttributesOf(uint32_t count, const PIDL* items, uint32_t* flags) {
    if (!flags) return E_FAIL;
    // Renaming is offered only for a single item.
    if ((*flags & kCanRename) && count != 1) *flags &= ~kCanRename;
    for (uint32_t i = 0; i < count && items; ++i) {
        PIDL item = items[i];
        if (!item) continue;
        const auto* file = AsFileItem(item);
        const uint32_t attributes = item->attributes;
        const bool archive = (attributes & kItemArchive) != 0;
        const bool folder = IsFolderItem(item);
        const bool inRecycle = (attributes & kItemInRecycleBin) != 0;

        if ((*flags & kHasSubfolders) && (item->kind & kKindAbsolute) &&
            (item->kind & kKindExactMask) != (kKindFileSystem | kKindNetworkFolder) && !archive &&
            !IsParentEntry(item)) {
            // Here the absolute item's stored name is its device path. Only folders outside the
            // recycle bin are searched for subfolders.
            if (!folder || inRecycle || !FolderHasSubfolders(file->name)) *flags &= ~kHasSubfolders;
        }
        if (archive) {
            *flags &= ~kCanLink;
            if (!TheArchiveProxy()->CanWrite(item)) *flags &= ~kDropTarget;
        } else if (!folder) {
            *flags &= ~kIsFolder;
        }
        if (!(attributes & kAttrTemporary)) *flags &= ~kIsRemovable;
        if (!(attributes & kAttrReadOnly)) *flags &= ~kIsReadOnly;
        // ".." entries and storage cards (either bit of 0x20000100), the device root, network items.
        if ((attributes & (kItemParentEntry | kAttrTemporary)) || (item->kind & (kKindDeviceRoot | kKindNetworkFolder))) {
            *flags &= ~0x32u;
        }
        if (IsParentEntry(item)) *flags &= ~0x41u;
        if (inRecycle)
            *flags &= folder ? ~0x133u : ~0x111u;
        else
            *flags &= ~kCanRestore;
    }
    return 0;
}

HRESULT FileItemHandler::GetUIObject(HWND owner, uint32_t count, const PIDL* items, const GUID* id, uint32_t* flags,
                                     void** object) {
    if (!object) return E_FAIL;
    *object = nullptr;
    if (IsUiObjectId(id, kUiColumnProvider)) {
        *object = TheFileSystemColumns();
        return 0;
    }
    if (IsUiObjectId(id, kUiOptionsPages)) {
        // Items of the recycle bin have the bin's pages; other options are the archive module's.
        if (count >= 1 && items && items[0] && (items[0]->attributes & kItemInRecycleBin)) {
            *object = RecycleBinOptionsPages();
            return 0;
        }
        ItemHandler* archives = TheArchiveProxy()->ModuleHandler();
        return archives ? archives->GetUIObject(owner, count, items, id, flags, object) : E_FAIL;
    }
    if (IsUiObjectId(id, kUiFilePromptInfo)) {
        *object = TheFilePromptInfo();
        return 0;
    }
    // The context menu and the network-drive commands are not offered yet.
    return E_NOTIMPL;
}

// With no buffer, name and extension kinds return pointers into the item record itself. The kinds
// that have to format text return nullptr instead.
const wchar_t* FileItemHandler::GetDisplayName(PIDL item, uint32_t kind, wchar_t* buffer, uint32_t size) {
    if (buffer && size) buffer[0] = 0;
    if (!item) return nullptr;
    auto* file = AsFileItem(item);
    const wchar_t* namePart = NamePart(file);
    const wchar_t* extension = file->extOffset ? file->name + file->extOffset + 1 : nullptr;
    switch (kind & kShowKindMask) {
    case kShowStoredName:
        return buffer ? Put(buffer, size, file->name) : file->name;
    case kShowFileName:
        return buffer ? Put(buffer, size, namePart) : namePart;
    case kShowDisplayName:
        if (!buffer) return namePart;
        if (item->kind & kKindDeviceRoot) {
            // Roots show their localized title: the device, or the network root.
            const UINT title = (item->kind & kKindNetworkFolder) ? IDS_MY_NETWORK : IDS_MY_DEVICE;
            return common::LoadStr(title, buffer, static_cast<int>(size));
        }
        Put(buffer, size, namePart);
        if (extension && !IsFolderItem(item)) {
            // The dot sits extOffset - nameOffset characters into the name part. For "\d\a.txt"
            // that is 4 - 3 = 1, which leaves "a".
            const size_t cut = static_cast<size_t>(file->extOffset - file->nameOffset);
            if (cut < size) buffer[cut] = 0;
        }
        return buffer;
    case kShowExtension:
    case kShowExtensionAlt:
        if (!buffer) return extension;
        return Put(buffer, size, extension ? extension : L"");
    case kShowSize: {
        if (!buffer) return nullptr;
        wchar_t text[32] = L"";
        if (!IsFolderItem(item)) {
            const unsigned long long bytes = FileItemSize(item);
            // 5000 bytes show as "4K" and 20000000 bytes as "19M": the division truncates.
            if (bytes < 1024)
                swprintf(text, 32, L"%lluB", bytes);
            else if (bytes < 10240000)
                swprintf(text, 32, L"%lluK", bytes / 1024);
            else
                swprintf(text, 32, L"%lluM", bytes / 1048576);
        }
        return Put(buffer, size, text);
    }
    case kShowExactSize:
        if (!buffer || IsFolderItem(item)) return nullptr;
        return Put(buffer, size, std::to_wstring(FileItemSize(item)).c_str());
    case kShowDateTime:
        if (!buffer) return nullptr;
        return common::FormatFileTime(file->writeTime, buffer, static_cast<int>(size), true);
    case kShowDate:
        if (!buffer) return nullptr;
        return common::FormatFileDate(file->writeTime, buffer, static_cast<int>(size), true);
    case kShowAttributes: {
        if (!buffer) return nullptr;
        wchar_t letters[8];
        int n = 0;
        const uint32_t attributes = item->attributes;
        if (attributes & kAttrArchive) letters[n++] = L'A';
        if (attributes & kAttrHidden) letters[n++] = L'H';
        if (attributes & kAttrReadOnly) letters[n++] = L'R';
        if (attributes & kAttrSystem) letters[n++] = L'S';
        // Either ROM attribute shows as a single "M".
        if (attributes & (kAttrInRom | kAttrRomModule)) letters[n++] = L'M';
        letters[n] = 0;
        return Put(buffer, size, letters);
    }
    case kShowParentPath: {
        if (!buffer) return nullptr;
        wchar_t path[kPathChars + 1];
        // The full path is cut at its last backslash, so "\a.txt" leaves "" and shows "\".
        FullPathOf(item, path, kPathChars + 1);
        wchar_t* slash = wcsrchr(path, L'\\');
        if (slash) *slash = 0;
        return Put(buffer, size, path[0] ? path : L"\\");
    }
    case kShowFullPath:
        if (!buffer) return nullptr;
        FullPathOf(item, buffer, size);
        return buffer;
    case kShowSizePointer:
        // Pointer kinds work only without a buffer. They hand out the raw size or time field, cast
        // to a string pointer.
        return buffer ? nullptr : reinterpret_cast<const wchar_t*>(&file->size);
    case kShowTimePointer:
        return buffer ? nullptr : reinterpret_cast<const wchar_t*>(&file->writeTime);
    default:
        return nullptr;
    }
}

} // namespace shell
