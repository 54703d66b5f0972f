// File-system enumeration and transfers.
#include "FileSystemFolder.h"
#include "recycle/RecycleBin.h"
#include "ArchiveProxy.h"
#include "FileItems.h"
#include "FileStream.h"
#include "ItemNames.h"
#include "NetworkFolder.h"
#include "Wildcard.h"
#include "WriteTemporary.h"
#include "device/Device.h"
#include "vshell/PidlArray.h"

#include <string.h>

namespace shell {
namespace {

// The two ROM attributes are always excluded or admitted together.
constexpr uint32_t kRomBits = kAttrInRom | kAttrRomModule;
// Attributes a copied file takes over from its source; the rest describe the source's place.
constexpr uint32_t kCopiedAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

// Compares only the last wcslen(tail) characters. "a.DLL" ends with ".dll", and a name shorter
// than the tail never matches.
bool EndsWithIgnoringCase(const wchar_t* name, const wchar_t* tail) {
    const size_t length = wcslen(name), tailLength = wcslen(tail);
    return length >= tailLength && _wcsicmp(name + length - tailLength, tail) == 0;
}

// Adds a backslash only when the folder lacks one: "\" with "x" gives "\x", and "\Windows" with
// "x" gives "\Windows\x". An empty name yields the folder with a trailing backslash.
std::wstring JoinDevicePath(const std::wstring& folder, const wchar_t* name) {
    if (!folder.empty() && folder.back() == L'\\') return folder + name;
    return folder + L"\\" + name;
}

// Keeps a failure from reading as success when the platform left the last error at 0.
uint32_t ErrorOr(uint32_t fallback) {
    const DWORD code = GetLastError();
    return code ? code : fallback;
}

} // namespace

FileSystemFolder::~FileSystemFolder() = default;

ULONG FileSystemFolder::AddRef() { return InterlockedIncrement(&m_references); }

// m_references starts at 1, so the creator holds the first reference, and the last Release deletes
// the folder.
ULONG FileSystemFolder::Release() {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return left;
}

// An empty m_find is what ends the loop in NextMatch.
void FileSystemFolder::CloseFind() { m_find.Reset(); }

// Stores the arguments the way BeginEnum does, but sets no filters and starts no search. Any
// search still open is ended first.
bool FileSystemFolder::AdoptSingle(uint32_t flags, uint32_t count, const PIDL* items, DynPidlArray* array,
                                   void* userData) {
    EndEnum();
    if (count != 1 || !items || !items[0] || !array) return false;
    m_array = array;
    m_count = count;
    m_items = items;
    m_flags = flags;
    m_userData = userData;
    m_folder = items[0];
    return true;
}

// Only items[0] is searched. m_count and m_items are kept so CountItems can walk the whole
// selection later.
HRESULT FileSystemFolder::BeginEnum(uint32_t flags, uint32_t count, const PIDL* items, DynPidlArray* array,
                                    const void* filter, void* userData) {
    EndEnum();
    if (count == 0 || !items || !items[0] || !array) return E_FAIL;
    m_array = array;
    m_count = count;
    m_items = items;
    m_flags = flags;
    m_userData = userData;
    // Folders-only mode is chosen when folders are asked for without files. Admit then lets files
    // through only as table icons or archives.
    m_foldersOnly = (flags & kEnumFolders) && !(flags & kEnumFiles);
    // Archives are shown as folders only when the archive library is present.
    m_archivesAsFolders = m_foldersOnly && (flags & kEnumArchivesAsFolders) && TheArchiveProxy()->LibraryExists();
    m_exclude = 0;
    // kEnumNoFilter has to be fully set to turn filtering off. Otherwise each attribute class the
    // flags do not ask for joins the exclusion mask.
    if ((flags & kEnumNoFilter) != kEnumNoFilter) {
        if (!(flags & kEnumRom)) m_exclude |= kRomBits;
        if (!(flags & kEnumReadOnly)) m_exclude |= kAttrReadOnly;
        if (!(flags & kEnumHidden)) m_exclude |= kAttrHidden;
        if (!(flags & kEnumSystem)) m_exclude |= kAttrSystem;
        if (!(flags & kEnumFolders)) m_exclude |= kAttrDirectory;
    }
    // Resets the filters, so a folder object reused for another enumeration keeps no patterns,
    // callback or table from the last one.
    m_patterns.clear();
    m_callback = nullptr;
    m_iconTable = nullptr;
    // The one filter pointer is read as a pattern list, a callback or an icon table, depending on
    // which flag is set.
    if (flags & kEnumPatterns) m_patterns = ParsePatternList(static_cast<const wchar_t*>(filter));
    if (flags & kEnumCallback) m_callback = reinterpret_cast<EnumFilterCallback>(const_cast<void*>(filter));
    if (flags & kEnumIconTable) m_iconTable = static_cast<const ExtensionIcon*>(filter);
    // An empty folder starts without error. Only a real failure becomes an HRESULT.
    const uint32_t error = StartOn(items[0]);
    return error ? HRESULT_FROM_WIN32(error) : 0;
}

// Called once per folder by BeginEnum and by AppendChildren. For that reason it recomputes the
// recycle-folder and network state and the ROM exclusion each time.
uint32_t FileSystemFolder::StartOn(PIDL item) {
    CloseFind();
    m_folder = item;
    m_inRecycleFolder = false;
    // Only a hidden item can be the recycle folder, and it is recognised by its display name.
    if (item->attributes & kAttrHidden) {
        wchar_t name[MAX_PATH];
        item->handler->GetDisplayName(item, kShowDisplayName, name, MAX_PATH);
        m_inRecycleFolder = _wcsicmp(name, L"~Recycled") == 0;
    }
    std::wstring path;
    // A path that does not fit must not turn into "" and list the device root.
    if (!DevicePathOf(item, &path)) return kErrNameTooLong;
    // The path must equal the network folder name or continue with a backslash after it. A longer
    // sibling name that merely starts with the same letters does not count.
    const wchar_t* network = common::NetworkFolderName();
    const size_t networkLength = wcslen(network);
    // A share's files may be written by other computers, whose processes this one cannot see.
    m_onNetwork = _wcsnicmp(path.c_str(), network, networkLength) == 0 &&
                  (path.size() == networkLength || path[networkLength] == L'\\');
    // Without kEnumRom, network listings drop the ROM bits from the exclusion, while local
    // listings add them back unless filtering is off.
    if (!(m_flags & kEnumRom)) {
        if (m_onNetwork)
            m_exclude &= ~kRomBits;
        else if ((m_flags & kEnumNoFilter) != kEnumNoFilter)
            m_exclude |= kRomBits;
    }
    std::wstring search;
    // For a folder, every entry in it is searched. For a file, only that file is searched, and
    // m_path becomes its parent: "\a.txt" gives m_path "\".
    if (IsFolderItem(item)) {
        m_path = path;
        search = JoinDevicePath(path, L"*");
    } else {
        if (item->parent) m_folder = item->parent;
        const size_t slash = path.find_last_of(L'\\');
        m_path = slash == 0 ? L"\\" : path.substr(0, slash);
        search = path;
    }
    if (search.size() > static_cast<size_t>(kMaxPath)) return kErrNameTooLong;
    // DevFindFirst already fills m_match with the first entry, which NextMatch then handles before
    // it advances.
    m_find.Reset(platform::DevFindFirst(search.c_str(), &m_match));
    if (!m_find) {
        const DWORD error = GetLastError();
        // Not-found and no-more-files count as an empty listing. Any other failure is returned,
        // with kErrNotFound standing in when the last error is 0.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) return error ? error : kErrNotFound;
    }
    return 0;
}

HRESULT FileSystemFolder::EndEnum() {
    CloseFind();
    return 0;
}

// The table ends at the first entry whose icon is 0. The extension is what follows the last dot,
// so "a.tar.gz" looks up "gz".
bool FileSystemFolder::ExtensionIconHit(const wchar_t* name, const ExtensionIcon** hit) const {
    if (!m_iconTable) return false;
    const wchar_t* dot = wcsrchr(name, L'.');
    // A name whose only dot is its first character, such as ".profile", has no extension here.
    if (!dot || dot == name) return false;
    for (const ExtensionIcon* entry = m_iconTable; entry->icon; ++entry)
        if (_wcsicmp(entry->extension, dot + 1) == 0) {
            *hit = entry;
            return true;
        }
    return false;
}

// verdict: 1 keep, 0 skip, -1 stop.
bool FileSystemFolder::Admit(const CeFindData& match, int* verdict) {
    *verdict = 0;
    const uint32_t attributes = match.attributes;
    const bool folder = (attributes & kAttrDirectory) != 0;
    // A write's temporary file is nobody's item; one whose process ended goes now.
    uint32_t owner = 0, ownerStart = 0;
    // Write temporaries are never listed, whatever the flags.
    if (!folder && ParseWriteTemporaryName(match.name, &owner, &ownerStart)) {
        if (!m_onNetwork && IsLeftoverWriteTemporary(match.name))
            platform::DevDeleteFile(JoinDevicePath(m_path, match.name).c_str());
        return true;
    }
    // Any excluded attribute skips the entry, with one exception: when folders are requested, a
    // folder passes this mask even if it is, for example, read-only.
    if ((m_exclude & attributes) && !(folder && !(m_exclude & kAttrDirectory))) return true;
    if (folder) {
        // Hidden folders still obey the hidden exclusion. The recycle folder itself is always
        // skipped.
        if ((attributes & kAttrHidden) &&
            ((m_exclude & kAttrHidden) || _wcsicmp(match.name, L"~Recycled") == 0))
            return true;
    } else if (m_foldersOnly) {
        const ExtensionIcon* hit = nullptr;
        const wchar_t* dot = wcsrchr(match.name, L'.');
        const bool archive = m_archivesAsFolders && !m_inRecycleFolder && dot && dot != match.name &&
                             TheArchiveProxy()->IsArchiveExtension(dot);
        // In folders-only mode a file is kept only if the icon table knows its extension or it is
        // an archive. Archives found inside the recycle folder are not offered.
        if (!ExtensionIconHit(match.name, &hit) && !archive) return true;
    } else {
        // The recycle bin's own bookkeeping files are never shown as items.
        if (m_inRecycleFolder && IsRecycleBinOwnFile(match.name)) return true;
        // Without kEnumSystem, these extensions are hidden by name, whether or not the file has
        // the system attribute.
        if (!(m_flags & kEnumSystem) && (EndsWithIgnoringCase(match.name, L".dll") ||
                                         EndsWithIgnoringCase(match.name, L".cpl") ||
                                         EndsWithIgnoringCase(match.name, L".drv")))
            return true;
        // A file is kept when any one pattern matches. Patterns apply only to files in the normal
        // mode, never to folders.
        if (!m_patterns.empty()) {
            bool matched = false;
            for (const auto& pattern : m_patterns)
                if ((matched = MatchesPattern(pattern.c_str(), match.name))) break;
            if (!matched) return true;
        }
    }
    // The callback is consulted last, so it only sees entries that passed every other check. It
    // gets the folder path with a trailing backslash.
    if (m_callback) {
        const std::wstring folderPath = JoinDevicePath(m_path, L"");
        const int answer = m_callback(folderPath.c_str(), &match, m_userData);
        // -1 stops the whole enumeration, 0 skips the entry, and any other answer keeps it.
        if (answer == -1) {
            *verdict = -1;
            return true;
        }
        if (answer == 0) return true;
    }
    *verdict = 1;
    return true;
}

// Items are allocated from m_array. With kEnumAbsolute the item holds the full path; otherwise it
// holds only the name and points to m_folder as its parent.
PIDL FileSystemFolder::MakeItem(const CeFindData& match) {
    FileItemOptions options;
    options.find = &match;
    options.pool = m_array;
    PIDL item;
    if (m_flags & kEnumAbsolute) {
        options.absolute = true;
        item = CreateFileItem(JoinDevicePath(m_path, match.name).c_str(), options);
    } else {
        options.parent = m_folder;
        item = CreateFileItem(match.name, options);
    }
    if (!item) return nullptr;
    if (m_inRecycleFolder) item->attributes |= kItemInRecycleBin;
    const ExtensionIcon* hit = nullptr;
    // Only files take a table icon. Such an item is also marked as having no subfolders.
    if (!(match.attributes & kAttrDirectory) && ExtensionIconHit(match.name, &hit)) {
        item->icon = static_cast<int16_t>(hit->imageIndex);
        item->attributes |= kItemIconFromTable;
        item->kind |= kKindNoSubfolders;
    }
    // The item takes the tag of the folder being listed, or 0 when there is none.
    item->tag = m_folder ? m_folder->tag : 0;
    return item;
}

// The ".." entry is built from zeroed find data, so it has no size or times.
PIDL FileSystemFolder::MakeParentEntry() {
    CeFindData data{};
    data.attributes = kItemParentEntry | kAttrDirectory;
    FileItemOptions options;
    options.find = &data;
    options.pool = m_array;
    options.parent = m_folder;
    options.absolute = (m_flags & kEnumAbsolute) != 0;
    PIDL item = CreateFileItem(L"..", options);
    if (!item) return nullptr;
    // Overwrites whatever attributes the item got at creation, so ".." carries exactly these two
    // bits.
    item->attributes = kItemParentEntry | kAttrDirectory;
    // An offset of 0 means no extension, so ".." shows no extension and sorts as a folder name.
    AsFileItem(item)->extOffset = 0;
    item->tag = m_folder ? m_folder->tag : 0;
    return item;
}

HRESULT FileSystemFolder::Next(PIDL* item) {
    if (!item) return E_FAIL;
    *item = nullptr;
    // The ".." entry comes once, first. The flag is cleared even when files are not listed, so a
    // later call never produces it.
    if (m_flags & kEnumParentEntry) {
        m_flags &= ~kEnumParentEntry;
        if (m_flags & kEnumFiles) {
            *item = MakeParentEntry();
            return *item ? 0 : E_OUTOFMEMORY;
        }
    }
    return NextMatch(item);
}

// Handles the match already in m_match and then fetches the next one. The item has to be made
// before DevFindNext overwrites m_match.
HRESULT FileSystemFolder::NextMatch(PIDL* item) {
    *item = nullptr;
    while (m_find) {
        int verdict = 0;
        Admit(m_match, &verdict);
        // A stop from the callback closes the search, so later calls also return E_FAIL.
        if (verdict < 0) {
            CloseFind();
            return E_FAIL;
        }
        if (verdict > 0) *item = MakeItem(m_match);
        if (!platform::DevFindNext(m_find.Get(), &m_match)) CloseFind();
        // Returns only for a kept entry; skipped entries loop on. E_FAIL after the loop means the
        // listing is exhausted.
        if (verdict > 0) return *item ? 0 : E_OUTOFMEMORY;
    }
    return E_FAIL;
}

// The array argument is unused: MakeItem adds every child to m_array, and the loop only drains the
// search.
HRESULT FileSystemFolder::AppendChildren(PIDL folder, DynPidlArray*) {
    // A folder that cannot be listed fails the count: a work list without its files would make a
    // copy or a delete report success for what it never saw.
    if (const uint32_t error = StartOn(folder)) return HRESULT_FROM_WIN32(error);
    PIDL child;
    HRESULT result;
    while ((result = NextMatch(&child)) == 0) {}
    // The end of the listing and a callback stop both count as success here. Only running out of
    // memory is passed on.
    return result == E_OUTOFMEMORY ? result : 0;
}

uint64_t FileSystemFolder::SizeOf(PIDL item) {
    // Items from other namespaces add 0 bytes to a count.
    return NamespaceOf(item) == kKindFileSystem ? FileItemSize(item) : 0;
}

HRESULT FileSystemFolder::CountItems(uint32_t* count, uint64_t* bytes) {
    if (!m_array || !m_items) return E_FAIL;
    // After counting, Next no longer yields the ".." entry.
    m_flags &= ~kEnumParentEntry;
    return CountItemsInOrder(m_array, m_count, m_items, (m_flags & kEnumRecursiveCount) != 0, *this, count, bytes);
}

// The stream and its error come from FileStream::OpenRead. A null item or a path that does not fit
// gives kErrNameTooLong.
uint32_t FileSystemFolder::OpenRead(PIDL item, CeFindData* findData, ShellStream** stream) {
    if (!stream) return kErrInvalidParameter;
    *stream = nullptr;
    std::wstring path;
    if (!item || !DevicePathOf(item, &path)) return kErrNameTooLong;
    if (findData) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!platform::DevGetAttributesEx(path.c_str(), &data)) return ErrorOr(kErrReadFault);
        memset(findData, 0, sizeof(*findData));
        // The ROM bits are removed from the reported attributes, so the target side never treats a
        // copy as already confirmed.
        findData->attributes = data.dwFileAttributes & ~kRomBits;
        findData->creationTime = data.ftCreationTime;
        findData->lastAccessTime = data.ftLastAccessTime;
        findData->lastWriteTime = data.ftLastWriteTime;
        findData->sizeHigh = data.nFileSizeHigh;
        findData->sizeLow = data.nFileSizeLow;
        // The reported name is the file-name form from the item's handler, not a full path.
        item->handler->GetDisplayName(item, kShowFileName, findData->name, MAX_PATH);
    }
    uint32_t error = 0;
    *stream = FileStream::OpenRead(path.c_str(), &error);
    return error;
}

uint32_t FileSystemFolder::OpenWrite(PIDL folder, const wchar_t* name, CeFindData* findData, ShellStream** stream) {
    if (!stream) return kErrInvalidParameter;
    *stream = nullptr;
    if (!IsPlainRelativePath(name)) return kErrInvalidName;
    std::wstring folderPath;
    if (!folder || !DevicePathOf(folder, &folderPath)) return kErrNameTooLong;
    const std::wstring path = JoinDevicePath(folderPath, name);
    if (path.size() > static_cast<size_t>(kMaxPath)) return kErrNameTooLong;
    WIN32_FILE_ATTRIBUTE_DATA existing;
    const bool exists = platform::DevGetAttributesEx(path.c_str(), &existing);
    // Without find data nothing confirms an overwrite.
    const bool confirmed = findData && (findData->attributes & kRomBits);
    // An unconfirmed overwrite of an existing file fills the find data with the existing file's
    // details and fails with kErrExists. The caller can then ask the user and call again with the
    // ROM bits set.
    if (exists && !confirmed) {
        if (!findData) return kErrExists;
        findData->attributes = existing.dwFileAttributes;
        findData->creationTime = existing.ftCreationTime;
        findData->lastAccessTime = existing.ftLastAccessTime;
        findData->lastWriteTime = existing.ftLastWriteTime;
        findData->sizeHigh = existing.nFileSizeHigh;
        findData->sizeLow = existing.nFileSizeLow;
        return kErrExists;
    }
    // What would stop the replacement at the end stops it now, before anything is copied: a folder,
    // a file another program holds. A read-only file is replaced as confirmed: the commit clears its
    // attribute, and gives it back if the replacement fails.
    if (exists && (existing.dwFileAttributes & kAttrDirectory)) return ERROR_ACCESS_DENIED;
    // Opening the existing file for write with full sharing fails if another program holds it
    // without sharing, so the copy fails before any byte is written.
    if (exists && !(existing.dwFileAttributes & kAttrReadOnly)) {
        const platform::UniqueFile probe(platform::DevCreateFile(
            path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0));
        if (!probe) return ErrorOr(kErrWriteFault);
    }
    uint32_t error = 0;
    *stream = FileStream::CreateWrite(path.c_str(), exists, &error);
    return error;
}

// A null stream pointer, or one that is already empty, succeeds with 0. The caller's pointer is
// cleared before the release, so it cannot be used again.
uint32_t FileSystemFolder::CloseStream(ShellStream** stream, uint32_t mode) {
    if (!stream || !*stream) return 0;
    auto* file = static_cast<FileStream*>(*stream);
    *stream = nullptr;
    uint32_t error = 0;
    if (mode == kCloseAbort)
        file->Abort();
    else
        error = file->Commit();
    file->Release();
    return error;
}

// Intended for streams from OpenWrite. It truncates, stamps the times, then commits, and copies
// the attributes last because they are set by path on the committed file.
uint32_t FileSystemFolder::FinishWrite(ShellStream** stream, const CeFindData* source) {
    if (!stream || !*stream) return kErrInvalidParameter;
    auto* file = static_cast<FileStream*>(*stream);
    *stream = nullptr;
    const std::wstring path = file->Path();
    uint32_t error = 0;
    // Every step is checked: a file whose end or times could not be set is not a finished copy, and
    // it does not replace the target.
    if (file->GetHandle() != INVALID_HANDLE_VALUE && !SetEndOfFile(file->GetHandle())) error = ErrorOr(kErrWriteFault);
    if (!error && source &&
        !SetFileTime(file->GetHandle(), &source->creationTime, &source->lastAccessTime, &source->lastWriteTime))
        error = ErrorOr(kErrWriteFault);
    if (error)
        file->Abort();
    else
        error = file->Commit();
    file->Release();
    if (!error && source) {
        // A source that is hidden and in ROM gives a copy that is only hidden. With no copied bits
        // left, FILE_ATTRIBUTE_NORMAL is set instead.
        const DWORD attributes = source->attributes & kCopiedAttributes;
        if (!platform::DevSetAttributes(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL))
            error = ErrorOr(kErrWriteFault);
    }
    return error;
}

uint32_t FileSystemFolder::CreateFolder(PIDL parent, const wchar_t* name) {
    if (!IsPlainRelativePath(name)) return kErrInvalidName;
    std::wstring parentPath;
    if (!parent || !DevicePathOf(parent, &parentPath)) return kErrNameTooLong;
    const std::wstring path = JoinDevicePath(parentPath, name);
    // This limit is the literal 260, where the other operations here use kMaxPath.
    if (path.size() > 260) return kErrNameTooLong;
    if (platform::DevCreateFolder(path.c_str())) return 0;
    // A failure that leaves no last error reports kErrNotAFolder.
    return ErrorOr(kErrNotAFolder);
}

// With a name, the child of that name under item is deleted; without one, the item itself is
// deleted.
uint32_t FileSystemFolder::Delete(PIDL item, const wchar_t* name) {
    if (name && !IsPlainRelativePath(name)) return kErrInvalidName;
    std::wstring path;
    if (!item || !DevicePathOf(item, &path)) return kErrNameTooLong;
    if (name) path = JoinDevicePath(path, name);
    if (path.size() > static_cast<size_t>(kMaxPath)) return kErrNameTooLong;
    const DWORD attributes = platform::DevGetAttributes(path.c_str());
    // The device root and a storage card's folder are the volumes themselves.
    if (path == L"\\" || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kAttrTemporary)))
        return ERROR_ACCESS_DENIED;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kAttrDirectory)) {
        // A read-only folder gets a second try without that bit, and the bit is put back if the
        // removal still fails.
        if (platform::DevRemoveFolder(path.c_str())) return 0;
        if (attributes & kAttrReadOnly) {
            platform::DevSetAttributes(path.c_str(), attributes & ~kAttrReadOnly);
            if (platform::DevRemoveFolder(path.c_str())) return 0;
            const uint32_t error = ErrorOr(kErrNotAFolder);
            platform::DevSetAttributes(path.c_str(), attributes); // it stays: as it was
            return error;
        }
        return ErrorOr(kErrNotAFolder);
    }
    // An archive that a view holds open must be closed first; if it cannot be, the file stays.
    if (!TheArchiveProxy()->ReleaseBeforeChange(name ? nullptr : item, path.c_str())) return ERROR_SHARING_VIOLATION;
    if (platform::DevDeleteFile(path.c_str())) return 0;
    // A read-only file also gets a second try without that bit.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kAttrReadOnly)) {
        platform::DevSetAttributes(path.c_str(), attributes & ~kAttrReadOnly);
        if (platform::DevDeleteFile(path.c_str())) return 0;
    }
    return ErrorOr(kErrNotFound);
}

} // namespace shell
