// Enumeration of archive folders.
#include "ZipFolder.h"
#include "ArchiveFile.h"
#include "ArchiveItem.h"
#include "ZipItemHandler.h"
#include "archive/DosTime.h"
#include "vshell/Exports.h"

#include <shlwapi.h>
#include <string.h>

namespace zipshell {
namespace {

// Capacity in characters of the name buffers that Next and AppendChildren pass to FindNext.
constexpr uint32_t kNameChars = 1024;

} // namespace

// The search is closed while the folder still holds its use of that archive; the uses are released
// only at the end.
ZipFolder::~ZipFolder() {
    CloseFind();
    // A transfer that never ended leaves nothing half done behind.
    if (m_updating) {
        // A commit with false discards the open update and shows no progress window.
        m_updating->Commit(false, nullptr);
        m_updating = nullptr;
    }
    // Each archive appears once in m_used, because Use adds it only on its first acquisition, so
    // one Release undoes it.
    for (ArchiveFile* archive : m_used)
        archive->Release();
}

// The count is read into `left` before the delete, so it is never read from a deleted object; the
// destructor is private, so Release is the only way to destroy the folder.
ULONG ZipFolder::Release() {
    const ULONG left = --m_references;
    if (!left) delete this;
    return left;
}

// Finds the archive by linear search. A folder that touches the same archive many times still
// holds exactly one use of it.
zip::Status ZipFolder::Use(ArchiveFile* archive) {
    for (ArchiveFile* used : m_used) {
        if (used != archive) continue;
        if (archive->IsOpen()) return zip::kOk;
        // Closed under the folder's use (a commit that could not read the file again): open it
        // again without counting a second use.
        ZIP_RETURN_IF_FAILED(archive->Acquire());
        // Acquire reopened the archive and counted a second use; this Release brings the count
        // back to the folder's single use.
        archive->Release();
        return zip::kOk;
    }
    ZIP_RETURN_IF_FAILED(archive->Acquire());
    m_used.push_back(archive);
    return zip::kOk;
}

// Clearing all three fields makes Next open the next requested folder on its following call.
void ZipFolder::CloseFind() {
    if (m_find && m_findArchive) m_findArchive->FindClose(m_find);
    m_find = nullptr;
    m_findArchive = nullptr;
    m_findParent = nullptr;
}

// `items` and `array` are stored as pointers, not copied, so they must stay valid until EndEnum.
// The filter is read only when kEnumPatterns is set.
HRESULT ZipFolder::BeginEnum(uint32_t flags, uint32_t count, const PIDL* items, DynPidlArray* array,
                             const void* filter, void*) {
    // Drops any search left over from an earlier enumeration before the new request is checked.
    EndEnum();
    if (count == 0 || !items || !array) return 0x80070057;
    m_flags = flags;
    m_count = count;
    m_items = items;
    m_array = array;
    m_patterns = (flags & kEnumPatterns) ? static_cast<const wchar_t*>(filter) : nullptr;
    m_next = 0;
    return 0;
}

// m_array and the request stay set, so CountItems still works after EndEnum. A pending ".." entry
// is cancelled.
HRESULT ZipFolder::EndEnum() {
    CloseFind();
    m_next = 0;
    m_parentEntryDue = false;
    return 0;
}

// Unless both bits of kEnumNoFilter are set, folders need kEnumFolders and files need kEnumFiles.
// Patterns test files only; folders always pass.
bool ZipFolder::Wanted(const wchar_t* name, const zip::EntryInfo& info) const {
    const bool folder = (info.attributes & zip::kEntryAttrFolder) != 0;
    if ((m_flags & kEnumNoFilter) != kEnumNoFilter) {
        if (folder && !(m_flags & kEnumFolders)) return false;
        if (!folder && !(m_flags & kEnumFiles)) return false;
    }
    if (!m_patterns || folder) return true;
    // The patterns form a list of strings, each ending in zero, with an empty string at the end.
    // For example, with "*.txt", "*.doc" and then "", the name "a.doc" matches the second pattern.
    for (const wchar_t* pattern = m_patterns; *pattern; pattern += wcslen(pattern) + 1)
        if (PathMatchSpecW(name, pattern)) return true;
    return false;
}

// Absolute items store the parent's full path plus the name and have no parent link. Relative
// items store only the name and point to `parent`.
PIDL ZipFolder::NewItem(ArchiveFile* archive, PIDL parent, const wchar_t* name, const zip::EntryInfo& info,
                        DynPidlArray* array) {
    const bool absolute = (m_flags & kEnumAbsolute) != 0;
    std::wstring stored = name;
    if (absolute) {
        std::wstring folder = FullPathOf(parent);
        // Avoids doubling a separator: a folder path "A" gives "A\name", and "A\" gives the same
        // result.
        if (folder.empty() || folder.back() != L'\\') folder += L'\\';
        stored = folder + name;
    }
    const size_t bytes = ArchiveItemBytes(stored.size());
    // The header size is 16 bits, so a larger item cannot be described. Callers report the null
    // result as out of memory.
    if (bytes > 0xFFFF) return nullptr;
    auto* item = static_cast<ArchiveItem*>(array->AllocItem(static_cast<uint32_t>(bytes)));
    if (!item) return nullptr;
    memset(item, 0, bytes);
    const bool folder = (info.attributes & zip::kEntryAttrFolder) != 0;
    item->header.cb = static_cast<uint16_t>(bytes);
    item->header.tag = parent->tag;
    item->header.parent = absolute ? nullptr : parent;
    item->header.handler = TheHandler();
    item->header.attributes = info.attributes & ~0x2040u;
    if (info.attributes & zip::kEntryAttrEncrypted) item->header.attributes |= kAttrInRom; // 0x40 marks encryption
    // The fixed folder icon is used only when files are not listed; otherwise -1.
    item->header.icon = (folder && !(m_flags & kEnumFiles)) ? kIconFolder : -1;
    item->header.kind = static_cast<uint16_t>((folder ? kKindArchiveFolder : kKindArchiveFile) |
                                              (absolute ? kKindAbsolute : 0));
    item->exactSize = folder ? 0 : info.size;
    // The 32-bit size fields saturate: a 5 GB entry stores 0xFFFFFFFF, and only exactSize keeps
    // the real value.
    item->size = info.size >= 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(info.size);
    item->packedSize = info.packedSize >= 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(info.packedSize);
    item->id = info.id;
    // Entries hold local times; an invalid one (all ones among them) is no time.
    if (!zip::FileTimeFromDosTime(info.dosTime, &item->writeTime)) item->writeTime = FILETIME{};
    item->archive = archive;
    wcscpy(item->name, stored.c_str());
    // Sets nameOffset and extOffset, which the item handler uses for names, extensions and
    // sorting.
    SetNameOffsets(item);
    return &item->header;
}

HRESULT ZipFolder::OpenNextFolder() {
    while (m_next < m_count) {
        // m_next advances before the checks, so a folder that fails is not tried again on the next
        // call.
        PIDL folder = m_items[m_next++];
        if (!IsArchiveFileItem(folder) && !(IsArchiveNamespaceItem(folder) && IsFolderItem(folder)))
            return E_NOTIMPL;
        ArchiveFile* archive = nullptr;
        std::wstring inner;
        if (!Locate(folder, true, &archive, &inner)) return E_FAIL;
        if (Use(archive) != zip::kOk) return E_FAIL;
        // When files are not wanted, only folders are requested from the library.
        const uint32_t flags = (m_flags & kEnumFiles) ? 0 : zip::kFindFoldersOnly;
        zip::FindHandle* find = nullptr;
        const zip::Status status = archive->FindFirst(inner.c_str(), flags, &find);
        // A missing folder is reported as 3, the value the transfers call kPathNotFound.
        if (status != zip::kOk) return HRESULT_FROM_WIN32(status == zip::kErrFileNotFound ? 3 : status);
        m_find = find;
        m_findArchive = archive;
        m_findParent = folder;
        // The ".." entry is produced only when both kEnumParentEntry and kEnumFiles are set.
        m_parentEntryDue = (m_flags & kEnumParentEntry) && (m_flags & kEnumFiles);
        return 0;
    }
    // This E_FAIL after the last folder ends the enumeration in Next.
    return E_FAIL;
}

HRESULT ZipFolder::Next(PIDL* item) {
    if (!item) return E_FAIL;
    *item = nullptr;
    if (!m_array) return E_FAIL;
    // Order within each folder: open the search, send the pending ".." entry, then send entries.
    // At the end of a listing the search closes and the loop moves on to the next folder.
    for (;;) {
        if (!m_find) {
            const HRESULT opened = OpenNextFolder();
            if (opened < 0) return opened;
        }
        if (m_parentEntryDue) {
            m_parentEntryDue = false;
            // Sized for the two characters of "..".
            const size_t bytes = ArchiveItemBytes(2);
            auto* parent = static_cast<ArchiveItem*>(m_array->AllocItem(static_cast<uint32_t>(bytes)));
            if (!parent) return E_OUTOFMEMORY;
            memset(parent, 0, bytes);
            parent->header.cb = static_cast<uint16_t>(bytes);
            parent->header.parent = m_findParent;
            parent->header.tag = m_findParent->tag;
            parent->header.handler = TheHandler();
            parent->header.attributes = kItemParentEntry | kAttrDirectory;
            parent->header.icon = -1;
            parent->header.kind = kKindArchiveFolder;
            wcscpy(parent->name, L"..");
            *item = &parent->header;
            return 0;
        }
        wchar_t name[kNameChars];
        zip::EntryInfo info;
        const zip::Status status = m_findArchive->FindNext(m_find, name, kNameChars, &info);
        if (status == zip::ZIP_E_NO_MORE) {
            CloseFind();
            continue;
        }
        if (status != zip::kOk) return HRESULT_FROM_WIN32(status);
        // Filtered-out entries are skipped without returning, so a single call may read many
        // entries.
        if (!Wanted(name, info)) continue;
        *item = NewItem(m_findArchive, m_findParent, name, info, m_array);
        return *item ? 0 : E_OUTOFMEMORY;
    }
}

HRESULT ZipFolder::AppendChildren(PIDL folder, DynPidlArray* array) {
    ArchiveFile* archive = nullptr;
    std::wstring inner;
    if (!Locate(folder, true, &archive, &inner)) return E_FAIL;
    if (Use(archive) != zip::kOk) return E_FAIL;
    zip::FindHandle* find = nullptr;
    zip::Status status = archive->FindFirst(inner.c_str(), 0, &find);
    if (status != zip::kOk) return HRESULT_FROM_WIN32(status);
    wchar_t name[kNameChars];
    zip::EntryInfo info;
    const uint32_t flags = m_flags;
    // Temporarily keeps only the caller's kEnumAbsolute, so NewItem builds every child the same
    // way. The flags are restored after the loop, on success and on failure alike.
    m_flags = kEnumNoFilter | (flags & kEnumAbsolute);
    while ((status = archive->FindNext(find, name, kNameChars, &info)) == zip::kOk)
        if (!NewItem(archive, folder, name, info, array)) {
            // Ends the loop with a status that is not ZIP_E_NO_MORE, so the failure is returned
            // instead of a partial list.
            status = zip::kErrNoMemory;
            break;
        }
    m_flags = flags;
    archive->FindClose(find);
    // Only the end of the listing is no failure: a count that lost part of a folder would let an
    // extraction report success.
    return status == zip::ZIP_E_NO_MORE ? 0 : HRESULT_FROM_WIN32(status);
}

uint64_t ZipFolder::SizeOf(PIDL item) {
    // Archive items answer with the unclamped 64-bit exactSize.
    return IsArchiveNamespaceItem(item) ? AsArchiveItem(item)->exactSize : ItemSize(item);
}

HRESULT ZipFolder::CountItems(uint32_t* count, uint64_t* bytes) {
    if (!m_array) return E_FAIL;
    // Passes itself as the FolderExpander, whose AppendChildren and SizeOf overrides are defined
    // above.
    return shell::CountItemsInOrder(m_array, m_count, m_items, (m_flags & kEnumRecursiveCount) != 0, *this, count,
                                    bytes);
}

} // namespace zipshell
