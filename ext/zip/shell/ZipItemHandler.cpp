// Names, order, attributes and absolute copies of archive items.
#include "ZipItemHandler.h"
#include "ArchiveFile.h"
#include "ArchiveItem.h"
#include "ColumnProvider.h"
#include "DateTime.h"
#include "ExtensionModule.h"
#include "SizeText.h"
#include "ZipFolder.h"

#include <new>
#include <stdio.h>
#include <string.h>
#include <string>

namespace zipshell {
namespace {

// The single handler returned by TheHandler and stored in every item's header.
ZipItemHandler g_handler;

// Copies at most size-1 characters and always terminates: with size 4, "abcdef" gives "abc". A
// null buffer or zero size gives nullptr.
const wchar_t* Put(wchar_t* buffer, uint32_t size, const std::wstring& text) {
    if (!buffer || !size) return nullptr;
    wcsncpy(buffer, text.c_str(), size - 1);
    buffer[size - 1] = 0;
    return buffer;
}

const wchar_t* NameAfterOffset(const ArchiveItem* item) { return item->name + item->nameOffset; }

int CompareNoCase(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b); }

int CompareNumbers(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareTimes(const FILETIME& a, const FILETIME& b) {
    return CompareFileTime(&a, &b);
}

const wchar_t* ExtensionOf(const ArchiveItem* item) {
    // An extOffset of 0 means no extension. Otherwise the text after the character at extOffset is
    // returned.
    return item->extOffset ? item->name + item->extOffset + 1 : nullptr;
}

} // namespace

ZipItemHandler* TheHandler() { return &g_handler; }

HRESULT ZipItemHandler::CreateFolder(HWND owner, ShellFolder** folder) {
    if (!folder) return E_FAIL;
    *folder = new (std::nothrow) ZipFolder(owner);
    return *folder ? 0 : E_OUTOFMEMORY;
}

HRESULT ZipItemHandler::GetIcon(PIDL item, uint32_t flags, int32_t* icon) {
    if (!item || !icon) return E_FAIL;
    *icon = item->icon;
    // Only the fixed folder icon has an open variant; every other icon is returned as stored.
    if ((flags & kIconStandardOpen) && item->icon == kIconFolder) *icon = kIconFolderOpen;
    return 0;
}

HRESULT ZipItemHandler::MakeAbsolute(PIDL item, PIDL* absolute) {
    if (!item || !absolute) return E_FAIL;
    *absolute = nullptr;
    ArchiveFile* archive = nullptr;
    std::wstring inner;
    // The archive must be found, or no copy is made.
    if (!Locate(item, true, &archive, &inner)) return E_FAIL;
    const std::wstring full = FullPathOf(item);
    // The full path plus its terminator must fit in the fixed absolute item.
    if (full.empty() || full.size() + 1 > kAbsoluteNameChars) return E_FAIL;
    auto* copy = static_cast<ArchiveItem*>(extension::Allocator()->Alloc(kAbsoluteArchiveItemBytes));
    if (!copy) return E_OUTOFMEMORY;
    memset(copy, 0, kAbsoluteArchiveItemBytes);
    // An archive file becomes the root folder of its archive. An item already inside an archive
    // keeps its fixed part, and only its name and links change below.
    if (IsArchiveFileItem(item)) {
        // The archive's root: a folder of this namespace named by the archive's path.
        copy->header.attributes = kAttrDirectory;
        copy->header.icon = kIconFolder;
        copy->header.kind = kKindAbsolute | kKindArchive;
        copy->writeTime = AsFileItem(item)->writeTime;
    } else {
        memcpy(copy, item, kArchiveItemFixed);
        copy->header.kind = static_cast<uint16_t>(item->kind | kKindAbsolute);
    }
    copy->header.cb = static_cast<uint16_t>(kAbsoluteArchiveItemBytes);
    copy->header.parent = nullptr;
    copy->header.handler = this;
    // The copy starts with no view state and no parent, so it stands on its own.
    copy->header.viewState = 0;
    copy->archive = archive;
    wcscpy(copy->name, full.c_str());
    SetNameOffsets(copy);
    *absolute = &copy->header;
    return 0;
}

HRESULT ZipItemHandler::SetItemName(PIDL item, const wchar_t* name, uint32_t flags, PIDL* renamed) {
    if (!item || !name || !IsArchiveNamespaceItem(item)) return kExtensionFailure;
    // *renamed stays the original item unless it has to grow. After a Realloc it points at the
    // moved item.
    if (renamed) *renamed = item;
    const size_t length = wcslen(name);
    const size_t needed = ArchiveItemBytes(length);
    ArchiveItem* target = AsArchiveItem(item);
    if (needed > item->cb) {
        // Items in the pool must not be reallocated, and the 16-bit cb field cannot describe more
        // than 0xFFFF bytes.
        if ((flags & kRenameInPool) || needed > 0xFFFF) return kExtensionFailure;
        auto* grown = static_cast<ArchiveItem*>(extension::Allocator()->Realloc(item, needed));
        if (!grown) return kExtensionFailure;
        grown->header.cb = static_cast<uint16_t>(needed);
        target = grown;
        if (renamed) *renamed = &grown->header;
    }
    wcscpy(target->name, name);
    SetNameOffsets(target);
    return 0;
}

int32_t ZipItemHandler::CompareItems(uint32_t key, PIDL a, PIDL b) {
    const bool foldersFirst = (key & kSortFoldersFirst) != 0;
    const bool parentA = IsParentEntry(a), parentB = IsParentEntry(b);
    if (parentA || parentB) {
        if (parentA && parentB) return 0;
        // The ".." entry goes first when folders sort first, and last otherwise. Folders and files
        // are placed in the same way below.
        return (parentA == foldersFirst) ? -1 : 1;
    }
    const uint32_t kind = key & kShowKindMask;
    const bool folderA = IsFolderItem(a), folderB = IsFolderItem(b);
    if (folderA != folderB) return (folderA == foldersFirst) ? -1 : 1;
    const ArchiveItem* x = AsArchiveItem(a);
    const ArchiveItem* y = AsArchiveItem(b);
    const int byName = CompareNoCase(NameAfterOffset(x), NameAfterOffset(y));
    // Folders are ordered by name except in date sorts.
    if (folderA && kind != kShowDateTime && kind != kShowDate) return byName;
    switch (kind) {
    case kShowStoredName:
    case kShowDisplayName:
    case kShowFileName:
    case kShowParentPath:
    case kShowFullPath:
        return byName;
    case kShowSize: {
        const int bySize = CompareNumbers(x->exactSize, y->exactSize);
        return bySize ? bySize : byName;
    }
    case kShowDateTime:
    case kShowDate: {
        const int byTime = CompareTimes(x->writeTime, y->writeTime);
        return byTime ? byTime : byName;
    }
    case kShowAttributes: {
        // The masked attribute bits are compared as numbers, with ties broken by name.
        const uint32_t p = a->attributes & 0x2067, q = b->attributes & 0x2067;
        return p != q ? (p < q ? -1 : 1) : byName;
    }
    case kShowExtension: {
        const wchar_t* p = ExtensionOf(x);
        const wchar_t* q = ExtensionOf(y);
        // Items without an extension sort before those with one. Two items without an extension
        // are ordered by name.
        if (!p || !q) return (!p && !q) ? byName : (!p ? -1 : 1);
        const int byExtension = CompareNoCase(p, q);
        return byExtension ? byExtension : byName;
    }
    default:
        return 0;
    }
}

HRESULT ZipItemHandler::GetAttributesOf(uint32_t count, const PIDL* items, uint32_t* flags) {
    if (!flags || (count && !items)) return E_FAIL;
    // Starts from the caller's flags and only clears bits. Linking is never offered, and renaming
    // is offered for exactly one item.
    uint32_t answer = *flags & ~kCanLink;
    if (count != 1) answer &= ~kCanRename;
    for (uint32_t i = 0; i < count; ++i) {
        PIDL item = items[i];
        if (IsParentEntry(item)) {
            answer &= ~(kHasSubfolders | kHasPropertySheet | kCanDelete | kCanRename | kCanMove | kCanCopy);
            continue;
        }
        if (!IsFolderItem(item)) answer &= ~kIsFolder;
        ArchiveFile* archive = nullptr;
        std::wstring inner;
        // An archive that cannot be found gives capabilities 0, which clears every editing bit.
        const uint32_t capabilities = Locate(item, false, &archive, &inner) ? archive->Capabilities() : 0;
        if (!(capabilities & kCanDeleteEntries)) answer &= ~kCanDelete;
        if (!(capabilities & kCanMoveEntries)) answer &= ~kCanMove;
        if (!(capabilities & kCanCreate)) answer &= ~(kCanRename | kDropTarget);
        if (answer & kHasSubfolders) {
            bool has = false;
            // Subfolders are found by an actual search for a first folder entry, and only for
            // absolute folder items. Acquire and Release bracket the search so the archive is open
            // during it. Every other item loses the bit.
            if ((item->kind & kKindAbsolute) && IsFolderItem(item) && archive && archive->Acquire() == zip::kOk) {
                zip::FindHandle* find = nullptr;
                if (archive->FindFirst(inner.c_str(), zip::kFindFoldersOnly, &find) == zip::kOk) {
                    wchar_t name[MAX_PATH];
                    zip::EntryInfo info;
                    has = archive->FindNext(find, name, MAX_PATH, &info) == zip::kOk;
                    archive->FindClose(find);
                }
                archive->Release();
            }
            if (!has) answer &= ~kHasSubfolders;
        }
    }
    *flags = answer;
    return 0;
}

HRESULT ZipItemHandler::GetUIObject(HWND, uint32_t, const PIDL*, const GUID* id, uint32_t*, void** object) {
    if (!object) return E_FAIL;
    *object = nullptr;
    // The column provider is the only UI object offered.
    if (IsUiObjectId(id, kUiColumnProvider)) {
        *object = TheColumnProvider();
        return 0;
    }
    return E_FAIL;
}

const wchar_t* ZipItemHandler::GetDisplayName(PIDL item, uint32_t kind, wchar_t* buffer, uint32_t size) {
    if (!item) return nullptr;
    ArchiveItem* entry = AsArchiveItem(item);
    const bool folder = IsFolderItem(item);
    // Without a buffer, pointers into the item itself are returned. The two pointer kinds return
    // the binary size and time fields rather than text.
    if (!buffer) {
        switch (kind) {
        case kShowStoredName:
            return entry->name;
        case kShowDisplayName:
        case kShowFileName:
            return NameAfterOffset(entry);
        case kShowExtensionAlt:
            return ExtensionOf(entry);
        case kShowSizePointer:
            return reinterpret_cast<const wchar_t*>(&entry->size);
        case kShowTimePointer:
            return reinterpret_cast<const wchar_t*>(&entry->writeTime);
        default:
            return nullptr;
        }
    }
    if (!size) return nullptr;
    switch (kind) {
    case kShowStoredName:
        return Put(buffer, size, entry->name);
    case kShowDisplayName:
        // A file's display name is cut where its extension begins.
        if (!folder && entry->extOffset > entry->nameOffset)
            return Put(buffer, size,
                       std::wstring(NameAfterOffset(entry), entry->extOffset - entry->nameOffset));
        return Put(buffer, size, NameAfterOffset(entry));
    case kShowFileName:
        return Put(buffer, size, NameAfterOffset(entry));
    case kShowSize: {
        // For folders the buffer is returned as it is.
        if (folder) return buffer;
        return Put(buffer, size, SizeText(entry->exactSize));
    }
    case kShowExactSize:
        return Put(buffer, size, folder ? std::wstring() : std::to_wstring(entry->exactSize));
    case kShowDateTime:
    case kShowDate: {
        const FILETIME& time = entry->writeTime;
        // A zero time, as NewItem stores for an invalid one, shows as empty text.
        if (!time.dwLowDateTime && !time.dwHighDateTime) return Put(buffer, size, L"");
        wchar_t text[64];
        if (kind == kShowDateTime)
            common::FormatFileTime(time, text, 64, true);
        else
            common::FormatFileDate(time, text, 64, true);
        return Put(buffer, size, text);
    }
    case kShowFullPath:
    case kShowParentPath: {
        std::wstring full;
        // Absolute items, parent entries and items without a parent already hold their whole name;
        // other items are joined to their parent's full path.
        if (item->kind & kKindAbsolute) {
            full = entry->name;
        } else if (IsParentEntry(item) || !item->parent) {
            full = entry->name;
        } else {
            full = FullPathOf(item->parent);
            if (full.empty() || full.back() != L'\\') full += L'\\';
            full += entry->name;
        }
        if (kind == kShowParentPath) {
            const size_t slash = full.find_last_of(L'\\');
            // Keeps the text before the last backslash: "\a\b.txt" gives "\a". A name with no
            // backslash, or one only at the start, gives "\".
            full = (slash == std::wstring::npos || slash == 0) ? L"\\" : full.substr(0, slash);
        }
        return Put(buffer, size, full);
    }
    case kShowExtension:
    case kShowExtensionAlt: {
        const wchar_t* extension = ExtensionOf(entry);
        return Put(buffer, size, extension ? extension : L"");
    }
    default:
        return nullptr;
    }
}

} // namespace zipshell
