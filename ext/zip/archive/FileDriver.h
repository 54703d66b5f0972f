// The table of file operations the archive library reaches files through. Two drivers exist: the
// plain-file driver over the device's files, and ZipArchive, which offers the same table for the
// entries inside an archive (and uses a plain-file driver for the archive itself). The slot order
// is fixed; the archive namespace calls through it.
//
// Ownership: streams and find handles belong to the driver that handed them out and are given
// back through CloseStream and FindClose. One thread at a time.
#pragma once

#include "archive/ByteStream.h"

#include <stdint.h>

namespace zip {

// Open flags.
constexpr uint32_t kOpenRead = 0x0001;
constexpr uint32_t kOpenWrite = 0x0002;
// Asked not to compute the CRC of a new entry. Ignored: an entry stored without its CRC could not
// be read back, by this library or by anyone.
constexpr uint32_t kOpenNoCrc = 0x0004;
constexpr uint32_t kOpenCreateNew = 0x1000; // fails with 80 when the item exists
constexpr uint32_t kOpenExisting = 0x2000;  // fails with 2 when the item is missing
// With kOpenCreateNew (archives): an existing file entry of that name is replaced, but only once the
// new one is finished; until then, and for good when it is aborted, the old one stays.
constexpr uint32_t kOpenReplace = 0x4000;

// Find flags.
constexpr uint32_t kFindFoldersOnly = 0x0001;

// Rename flags (plain-file driver).
constexpr uint32_t kRenameReplace = 0x0001; // replace an existing target in one step

// EntryInfo mask bits.
constexpr uint32_t kInfoAttributes = 0x1;
constexpr uint32_t kInfoTime = 0x2;
constexpr uint32_t kInfoSizes = 0x4;

constexpr uint32_t kEntryAttrFolder = 0x10;
constexpr uint32_t kEntryAttrEncrypted = 0x40;
constexpr uint32_t kNoDosTime = 0xFFFFFFFF;

struct EntryInfo {
    uint32_t mask = 0;
    uint32_t attributes = 0;
    uint32_t dosTime = 0; // time in the low half, date in the high half
    uint64_t size = 0;
    uint64_t packedSize = 0;
    // An archive entry's ordinal, the same for as long as the archive stays mounted; 0 from the
    // plain-file driver.
    uint32_t id = 0;
};

struct FindHandle;
typedef int (*ProgressCallback)(int percent, void* data);

struct FileDriver {
    virtual Status Mount() = 0;
    // `folder` "" is the root.
    virtual Status FindFirst(const wchar_t* folder, uint32_t flags, FindHandle** handle) = 0;
    // `name` receives the entry's name within the folder (no trailing backslash).
    virtual Status FindNext(FindHandle* handle, wchar_t* name, uint32_t capacity, EntryInfo* info) = 0;
    virtual Status FindClose(FindHandle* handle) = 0;
    virtual Status Reserved() = 0;
    // `info` describes a new item (attributes, time) and receives the existing item's info.
    virtual Status Open(const wchar_t* path, uint32_t access, EntryInfo* info, const wchar_t* password,
                        ByteStream** stream) = 0;
    virtual Status CloseStream(ByteStream* stream) = 0;
    // By path, or by an open stream when `path` is null.
    virtual Status GetInfo(const wchar_t* path, ByteStream* stream, EntryInfo* info) = 0;
    virtual Status SetInfo(const wchar_t* path, const EntryInfo* info) = 0;
    virtual Status Delete(const wchar_t* path) = 0;
    virtual Status Rename(const wchar_t* path, const wchar_t* newName, uint32_t flags) = 0;
    virtual Status Release() = 0;
    virtual Status Close() = 0;
};

} // namespace zip
