// Basic types and result codes shared by every library of the suite.
//
// Records that cross a library boundary keep their documented field order and widths; pointers and
// window handles are pointer-sized, so on x86-64 such records are larger than their 32-bit sizes and
// their size fields hold sizeof of the record. Multi-byte fields are little-endian (the only byte
// order this code runs on).
#pragma once

#include <windows.h>
#include <stdint.h>

struct ItemHeader;
struct ItemHandler;
struct ShellFolder;
struct ShellStream;
struct DynPidlArray;
struct StdProgressInterface;
class PrivateHeap;

// An item of any namespace: a pointer to one heap or pool record that begins with an ItemHeader.
typedef ItemHeader* PIDL;

// The platform's file-find record as the device lays it out (560 bytes on every architecture):
// unlike the desktop record it has one object-id word after the size and no short name.
struct CeFindData {
    uint32_t attributes;
    FILETIME creationTime;
    FILETIME lastAccessTime;
    FILETIME lastWriteTime;
    uint32_t sizeHigh;
    uint32_t sizeLow;
    uint32_t oid;
    wchar_t name[MAX_PATH];
};
static_assert(sizeof(CeFindData) == 560, "the find-data record is 560 bytes");

// Device file attributes the system gives meaning to.
constexpr uint32_t kAttrReadOnly = 0x1;
constexpr uint32_t kAttrHidden = 0x2;
constexpr uint32_t kAttrSystem = 0x4;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrInRom = 0x40;
constexpr uint32_t kAttrTemporary = 0x100; // storage card or mounted volume on a folder
constexpr uint32_t kAttrRomModule = 0x2000;

// Paths hold at most this many characters plus the terminator unless a caller says otherwise.
constexpr int kMaxPath = 259;

// Status codes of the namespace contract (HRESULT-like; 0 is success, negative is failure).
// E_FAIL, E_NOTIMPL and E_OUTOFMEMORY come from the platform headers; the extensions also use -1.
constexpr HRESULT kExtensionFailure = -1;

// Windows error codes the transfer operations return, and the system's own codes.
constexpr uint32_t kErrNotFound = 2;          // ERROR_FILE_NOT_FOUND
constexpr uint32_t kErrOutOfMemory = 8;       // ERROR_NOT_ENOUGH_MEMORY
constexpr uint32_t kErrWriteFault = 29;       // ERROR_WRITE_FAULT
constexpr uint32_t kErrReadFault = 30;        // ERROR_READ_FAULT
constexpr uint32_t kErrNotSupported = 50;     // ERROR_NOT_SUPPORTED
constexpr uint32_t kErrExists = 80;           // ERROR_FILE_EXISTS
constexpr uint32_t kErrInvalidParameter = 87; // ERROR_INVALID_PARAMETER
constexpr uint32_t kErrDiskFull = 112;        // ERROR_DISK_FULL
constexpr uint32_t kErrInvalidName = 123;     // ERROR_INVALID_NAME
constexpr uint32_t kErrNameTooLong = 206;     // ERROR_FILENAME_EXCED_RANGE
constexpr uint32_t kErrNotAFolder = 267;      // ERROR_DIRECTORY
constexpr uint32_t kErrCancelled = 12000;     // the user cancelled
constexpr uint32_t kErrTransferNotNow = 12004;
constexpr uint32_t kErrTransferNotNow2 = 12005;
constexpr uint32_t kErrCannotContinue = 12006;
constexpr uint32_t kErrRomFile = 12007;       // a ROM executable or resource cannot be copied
constexpr uint32_t kErrSomeSkipped = 12008;   // the operation went on, but items were skipped
constexpr uint32_t kErrCryptModule = 6000;    // encryption module missing or password refused
