// The folder contract every namespace implements: ItemHandler, ShellFolder and ShellStream.
//
// Every table is a struct of pure virtual functions in the system's slot order; libraries built apart
// call each other through these tables, so never reorder, insert or overload. No exception crosses a
// call. Objects are not locked: a ShellFolder and its streams are used by one thread at a time.
#pragma once

#include "vshell/Items.h"

// ---- Attribute flags (GetAttributesOf): the caller sets what it asks; the handler clears each bit
// that does not hold for every item of the set.
constexpr uint32_t kCanCopy = 0x00000001;
constexpr uint32_t kCanMove = 0x00000002;
constexpr uint32_t kCanLink = 0x00000004;
constexpr uint32_t kCanRename = 0x00000010; // only ever true for a set of one item
constexpr uint32_t kCanDelete = 0x00000020;
constexpr uint32_t kHasPropertySheet = 0x00000040;
constexpr uint32_t kDropTarget = 0x00000100;
constexpr uint32_t kIsLink = 0x00010000;
constexpr uint32_t kIsReadOnly = 0x00040000;
constexpr uint32_t kCanRestore = 0x01000000;
constexpr uint32_t kIsRemovable = 0x02000000;
constexpr uint32_t kIsFolder = 0x20000000;
constexpr uint32_t kHasSubfolders = 0x80000000;

// ---- Display-name kinds (GetDisplayName) and sort keys (CompareItems, SortByColumn).
constexpr uint32_t kShowStoredName = 1;   // the name field as stored
constexpr uint32_t kShowDisplayName = 2;  // without extension; a root's localized title
constexpr uint32_t kShowSize = 3;
constexpr uint32_t kShowDateTime = 4;
constexpr uint32_t kShowAttributes = 5;
constexpr uint32_t kShowExtension = 6;    // without the dot
constexpr uint32_t kShowFileName = 7;     // name with extension, after the last "\"
constexpr uint32_t kShowDate = 8;
constexpr uint32_t kShowParentPath = 9;
constexpr uint32_t kShowFullPath = 16;
constexpr uint32_t kShowExtensionAlt = 17;
constexpr uint32_t kShowSizePointer = 18; // pointer form only: the item's u32 size
constexpr uint32_t kShowTimePointer = 19; // pointer form only: the item's last-write FILETIME
// The size in bytes as decimal digits, in 64 bits, for items that are not folders; empty where the
// namespace does not know it. The record's own size field has 32 bits (kShowSizePointer), which
// cannot tell a 5 GB file from a 6 GB one: read sizes through ItemSize below.
constexpr uint32_t kShowExactSize = 20;
constexpr uint32_t kShowKindMask = 0xFF;
constexpr uint32_t kSortFoldersFirst = 0x10000000; // folders and ".." before files (ascending sorts)

// ---- Enumeration flags (ShellFolder::BeginEnum).
constexpr uint32_t kEnumFolders = 0x0001;
constexpr uint32_t kEnumFiles = 0x0002;
constexpr uint32_t kEnumHidden = 0x0004;
constexpr uint32_t kEnumSystem = 0x0008;
constexpr uint32_t kEnumRom = 0x0010;
constexpr uint32_t kEnumReadOnly = 0x0020;
constexpr uint32_t kEnumArchivesAsFolders = 0x0040;
constexpr uint32_t kEnumNoFilter = 0xFFFF;            // low 16 bits all set: no attribute filtering
constexpr uint32_t kEnumParentEntry = 0x00100000;     // ".." first (only with kEnumFiles)
constexpr uint32_t kEnumRecursiveCount = 0x00400000;  // CountItems descends into subfolders
constexpr uint32_t kEnumIconTable = 0x01000000;       // filter = extension-to-icon table
constexpr uint32_t kEnumAbsolute = 0x10000000;        // absolute items, no parent
constexpr uint32_t kEnumPatterns = 0x20000000;        // filter = NUL-separated wildcard patterns
constexpr uint32_t kEnumCallback = 0x40000000;        // filter = EnumFilterCallback, user data passed

// Filter callback: folder path, the match's find data, user data → -1 stop, 0 skip, other keep.
typedef int (*EnumFilterCallback)(const wchar_t* folder, const CeFindData* match, void* userData);

// One entry of an extension-to-icon table (32 bytes in the 32-bit layout); the table ends with an
// entry whose icon is null.
struct ExtensionIcon {
    HICON icon;
    uint16_t imageIndex;    // filled by the list view when it adds the icon to the small list
    wchar_t extension[13];  // lower case, without the dot
};

// ---- Stream close modes (ShellFolder::CloseStream).
constexpr uint32_t kCloseAbort = 0;
constexpr uint32_t kCloseCommit = 1;
constexpr uint32_t kCloseCommitKeep = 3;

// ---- SetItemName flags.
// The record lives in a DynPidlArray's pool; DynPidlArray::RenameItem passes this after it has given
// the record room for the new name. The handler writes the name in place: it never reallocates,
// frees or moves such a record (the pool owns it, and the heap would be corrupted), and when the
// name does not fit it fails and changes nothing. Without the flag the item is a heap item of the
// ShellAllocator, which the handler may reallocate, reporting the new address in `renamed`.
constexpr uint32_t kRenameInPool = 1;

// ---- GetIcon flags.
constexpr uint32_t kIconStandard = 2;
constexpr uint32_t kIconStandardOpen = 4;

// One namespace. The shell library's own handlers are static singletons; Release does nothing there.
struct ItemHandler {
    // New folder object with one reference: 0, E_OUTOFMEMORY or E_FAIL.
    virtual HRESULT CreateFolder(HWND owner, ShellFolder** folder) = 0;
    // Flags kIconStandard/kIconStandardOpen: the standard icon code; otherwise the stored icon.
    virtual HRESULT GetIcon(PIDL item, uint32_t flags, int32_t* icon) = 0;
    // Absolute heap item for an existing path; with `attributes`, answers GetAttributesOf for it.
    virtual HRESULT ParseDisplayName(const wchar_t* path, void* reserved, PIDL* item, uint32_t* attributes) = 0;
    // New heap item of the same namespace: full path as name, kKindAbsolute set, parent null. The
    // copy keeps the item's handler and borrows nothing: it holds a reference on whatever it points
    // to, or leaves that pointer null for the namespace to find again.
    virtual HRESULT MakeAbsolute(PIDL item, PIDL* absolute) = 0;
    // Stores a new name; may move a heap record (result in `renamed`), never a pool record
    // (kRenameInPool). 0 or -1.
    virtual HRESULT SetItemName(PIDL item, const wchar_t* name, uint32_t flags, PIDL* renamed) = 0;
    virtual HRESULT Reserved() = 0; // E_FAIL in every namespace
    virtual int32_t CompareItems(uint32_t key, PIDL a, PIDL b) = 0;
    virtual HRESULT GetAttributesOf(uint32_t count, const PIDL* items, uint32_t* flags) = 0;
    // User-interface object by identifier (UiObjectId); E_NOTIMPL for one the namespace lacks.
    virtual HRESULT GetUIObject(HWND owner, uint32_t count, const PIDL* items, const GUID* id, uint32_t* flags,
                                void** object) = 0;
    // Text of a kind: into `buffer` (always terminated) or, with a null buffer, a pointer into the
    // item or a static string. Null when there is no text.
    virtual const wchar_t* GetDisplayName(PIDL item, uint32_t kind, wchar_t* buffer, uint32_t size) = 0;
    virtual HRESULT Release() = 0; // called once for every heap item that is freed
};

// Enumerates one folder at a time and serves as source or target of transfers. Reference-counted.
// Transfer slots (BeginTransfer .. Delete) return Windows error codes, not HRESULTs.
//
// Writes. What OpenWrite starts becomes the target only when it is committed: by FinishWrite, or by
// CloseStream with kCloseCommit or kCloseCommitKeep. Until then an existing target stays as it was.
// CloseStream with kCloseAbort leaves no partial file and an existing target exactly as it was; so
// does a commit that fails, and a commit of a stream on which a Write failed is refused with that
// Write's error. A namespace that cannot keep the old target while writing (a remote server that
// writes in place) says so in its own documentation.
//
// Names. The `name` of OpenWrite, CreateFolder and Delete is one plain name or a relative path of
// plain names joined by "\" (the engine writes a tree's files under their relative paths); a name
// the platform would not store as it stands (see platform::IsStorableName) gives 123.
struct ShellFolder {
    // Enumerates the first of `items` (a folder of this namespace) into `array`; count 0 is E_FAIL.
    // `items` stays borrowed for CountItems. A new BeginEnum closes a running enumeration.
    virtual HRESULT BeginEnum(uint32_t flags, uint32_t count, const PIDL* items, DynPidlArray* array,
                              const void* filter, void* userData) = 0;
    // Next item, already appended to the array; negative at the end or on any error.
    virtual HRESULT Next(PIDL* item) = 0;
    // Appends the BeginEnum items and their contents (folders before their contents); 50 = unsupported.
    virtual HRESULT CountItems(uint32_t* count, uint64_t* bytes) = 0;
    virtual HRESULT EndEnum() = 0;
    virtual uint32_t BeginTransfer() = 0;
    virtual uint32_t EndTransfer(uint32_t result) = 0;
    virtual uint32_t OpenRead(PIDL item, CeFindData* findData, ShellStream** stream) = 0;
    // 80 when the target exists and findData->attributes has neither bit of 0x2040 (then findData
    // describes the existing file); the engine sets those bits to confirm an overwrite.
    virtual uint32_t OpenWrite(PIDL folder, const wchar_t* name, CeFindData* findData, ShellStream** stream) = 0;
    // Commits or aborts (see Writes above) and closes; the pointer is null afterwards in every case.
    virtual uint32_t CloseStream(ShellStream** stream, uint32_t mode) = 0;
    // Applies times and attributes of the source, commits and closes the stream; the pointer is null
    // afterwards in every case.
    virtual uint32_t FinishWrite(ShellStream** stream, const CeFindData* source) = 0;
    virtual uint32_t CreateFolder(PIDL parent, const wchar_t* name) = 0;
    // With a name: deletes that child of `item`; without: deletes `item`.
    virtual uint32_t Delete(PIDL item, const wchar_t* name) = 0;
    virtual uint32_t GetBufferSize() = 0;
    // Non-zero when the folder set the progress texts itself.
    virtual uint32_t SetupProgress(StdProgressInterface* progress, uint32_t operation) = 0;
    virtual const wchar_t* GetErrorText(uint32_t code) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

// A byte stream of a namespace; opened and closed only through its ShellFolder.
// Positions are 64-bit so that files above 4 GB can be read and written.
struct ShellStream {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual uint32_t Read(void* buffer, uint32_t bytes) = 0;        // 0 at the end or on error
    virtual uint32_t Write(const void* buffer, uint32_t bytes) = 0;
    virtual int64_t Seek(int64_t position) = 0;                     // absolute; -1 on failure
    virtual int64_t Tell() = 0;
    virtual HANDLE GetHandle() = 0;
    virtual uint32_t GetLastError() = 0;                            // 0 after a successful call
};

// An item's size in bytes: the namespace's exact size (kShowExactSize) where it gives one, else the
// record's 32-bit size (0xFFFFFFFF there stands for "4 GB or more"), else 0.
inline uint64_t ItemSize(PIDL item) {
    if (!item || !item->handler) return 0;
    wchar_t digits[24] = {};
    if (item->handler->GetDisplayName(item, kShowExactSize, digits, 24) && digits[0]) {
        uint64_t size = 0;
        const wchar_t* at = digits;
        for (; *at >= L'0' && *at <= L'9' && at < digits + 20; ++at) size = size * 10 + static_cast<uint64_t>(*at - L'0');
        if (!*at) return size;
    }
    const auto* size = reinterpret_cast<const uint32_t*>(item->handler->GetDisplayName(item, kShowSizePointer, nullptr, 0));
    return size ? *size : 0;
}
