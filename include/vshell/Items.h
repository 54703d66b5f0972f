// Items (PIDLs): the record header every namespace shares, the file-system item, and their flags.
//
// Ownership: a heap item comes from the ShellAllocator (the C runtime heap) and any party may free it:
// call Release on its handler, then free the record. An item made inside a DynPidlArray lives in the
// array's pool: never free or resize it alone; it dies with the array's Clear or last Release.
// `parent` is borrowed: a child that must outlive its folder item is first made absolute
// (ItemHandler::MakeAbsolute). Items carry no locks: don't change an item while another thread reads it.
#pragma once

#include "vshell/Types.h"

struct ArchiveObject; // the archive module's open archive (see the archive namespace)

struct ItemHeader {
    uint16_t cb;           // size of the whole record in bytes, trailing strings included
    uint8_t tag;           // 0 when made from scratch; enumerated items copy their folder item's tag
    uint8_t reserved;      // zero
    ItemHeader* parent;    // folder item this one was enumerated from; null for absolute items
    ItemHandler* handler;  // the namespace; every operation on the item goes through it
    uint32_t viewState;    // 0 when created; owned by the view showing the item
    uint32_t attributes;   // file attributes in the low 28 bits, library flags (kItem*) on top
    int16_t icon;          // image index, -1 while unknown, or a standard icon code (kIcon*)
    uint16_t kind;         // namespace type, subtype and flags (kKind*)
};

// Library flags in the top four bits of ItemHeader::attributes (never set by the file system).
constexpr uint32_t kItemArchive = 0x80000000;      // an archive the archive module handles; a folder in views
constexpr uint32_t kItemIconFromTable = 0x40000000; // icon came from a caller's extension-to-icon table
constexpr uint32_t kItemParentEntry = 0x20000000;  // the ".." entry
constexpr uint32_t kItemInRecycleBin = 0x10000000; // the recycle bin or an item in a recycle folder
constexpr uint32_t kItemFlagsMask = 0xF0000000;

// The kind word: namespace type in bits 4..11, subtype in bits 0..3, flags above.
constexpr uint16_t kKindTypeMask = 0x0FF0;
constexpr uint16_t kKindSubtypeMask = 0x000F;
constexpr uint16_t kKindExactMask = 0x0FFF;
constexpr uint16_t kKindFileSystem = 0x10;
constexpr uint16_t kKindRegistry = 0x20;
constexpr uint16_t kKindFtp = 0x30;
constexpr uint16_t kKindArchive = 0x40;
constexpr uint16_t kKindWebDav = 0x50;
// File-system subtypes.
constexpr uint16_t kKindDeviceRoot = 0x1;
constexpr uint16_t kKindNetworkFolder = 0x4;
constexpr uint16_t kKindNetworkRoot = 0x5;
constexpr uint16_t kKindNetworkEntry = 0x6;
// Archive subtypes (with the type).
constexpr uint16_t kKindArchiveFolder = 0x41;
constexpr uint16_t kKindArchiveFile = 0x42;
// Flags.
constexpr uint16_t kKindAbsolute = 0x8000;      // name holds a full path; no parent walk
constexpr uint16_t kKindHasSubfolders = 0x4000; // tree view cache
constexpr uint16_t kKindNoSubfolders = 0x2000;
constexpr uint16_t kKindRecycleBin = 0x0800;
constexpr uint16_t kKindDetailsOnly = 0x0200;

// Standard icon codes; an icon value below kIconFirstStandard indexes the system image list.
constexpr int16_t kIconFirstStandard = 4096;
constexpr int16_t kIconFolder = 4096;
constexpr int16_t kIconFolderOpen = 4097;
constexpr int16_t kIconStorageCard = 4098;
constexpr int16_t kIconDeviceRoot = 4099;
constexpr int16_t kIconNetworkFolder = 4100;
constexpr int16_t kIconNetworkEntry = 4101;
constexpr int16_t kIconNetworkRoot = 4103;
constexpr int16_t kIconArchive = 4104;
constexpr int16_t kIconRecycleBin = 4105;

// The file-system item (namespace type 0x10).
struct FileItem {
    ItemHeader header;
    FILETIME writeTime;     // last write, UTC
    int32_t extOffset;      // index in `name` of the "." that starts the extension; 0 = none
    int32_t nameOffset;     // index in `name` after the last "\"; 0 when name doesn't start with "\"
    uint32_t size;          // bytes; 0xFFFFFFFF when the size doesn't fit in 32 bits
    ArchiveObject* archive; // open archive of an archive item, set by the archive module
    wchar_t name[1];        // NUL-terminated: bare name, or the full path of an absolute item
};

// Bytes before `name`: 48 in the 32-bit layout.
constexpr size_t kFileItemFixed = offsetof(FileItem, name);

// Record size for a name of `length` characters: the fixed part, the name, its terminator and one
// spare character ((length + 26) * 2 in the 32-bit layout).
constexpr size_t FileItemRecordSize(size_t length) { return kFileItemFixed + (length + 2) * sizeof(wchar_t); }

// Characters an absolute copy made by MakeAbsolute can hold (terminator included).
constexpr size_t kAbsoluteNameChars = 2050;

inline bool IsFolderItem(const ItemHeader* item) { return (item->attributes & kAttrDirectory) != 0; }
inline uint16_t NamespaceOf(const ItemHeader* item) { return item->kind & kKindTypeMask; }
inline FileItem* AsFileItem(PIDL item) { return reinterpret_cast<FileItem*>(item); }
inline const FileItem* AsFileItem(const ItemHeader* item) { return reinterpret_cast<const FileItem*>(item); }
