// Mounting, enumeration and entry information of ZipArchive, and its public operations, each run
// so that no exception leaves the table.
#include "archive/ZipArchive.h"
#include "archive/DirectoryReader.h"
#include "archive/NameCodec.h"
#include "archive/ScopeExit.h"
#include "archive/UndoRecord.h"
#include "streams/EntryStream.h"

#include <algorithm>
#include <new>
#include <string.h>

namespace zip {

// Holds the state of one enumeration: the index range [next, end) still to scan, the depth of the
// entries it returns (one below the folder's own), and the table generation the range was computed
// for. When the generation differs, FindNextImpl rebuilds the range from prefix and last.
struct FindHandle {
    std::wstring prefix; // the folder's name with its backslash; "" for the root
    size_t next = 0;
    size_t end = 0;
    int depth = 0;
    bool foldersOnly = false;
    uint64_t generation = 0;
    // Resuming uses UpperBound on this name, so an entry that was already returned is never
    // returned again after the table changes.
    std::wstring last; // full name of the last entry returned
};

namespace {
constexpr Status kErrInsufficientBuffer = 122;
} // namespace

ZipArchive::ZipArchive(const wchar_t* path, FileDriver* parent)
    : m_path(path ? path : L""), m_parent(parent), m_codePage(kCodePageOem) {}

// Close ends any pending update and releases the mount (which detaches read streams) before the
// open streams themselves are destroyed.
ZipArchive::~ZipArchive() {
    Close();
    m_openStreams.clear();
}

Status ZipArchive::OpenSource() {
    EntryInfo info;
    ByteStream* opened = nullptr;
    // The size from the open is what LoadDirectory later reads the directory against. m_source is
    // assigned only after the open succeeded, so a failure leaves the previous source state alone.
    ZIP_RETURN_IF_FAILED(m_parent->Open(m_path.c_str(), kOpenExisting | kOpenRead, &info, nullptr, &opened));
    DriverStream source(opened, ReturnToDriver{m_parent});
    m_sourceSize = static_cast<int64_t>(info.size);
    m_source = std::move(source);
    return kOk;
}

void ZipArchive::CloseSource() {
    // Read streams are detached before the source they read from is reset.
    DetachReaders();
    m_source.reset();
    m_sourceSize = 0;
    m_prefixLength = 0;
}

Status ZipArchive::LoadDirectory(bool unchanged) {
    // The table read again keeps the ids its names had (EntryTable::InheritIds).
    EntryTable previous;
    // The old table is swapped out first, so InheritIds can carry its ids over. The facts below
    // are zeroed, so an empty source or a failed read leaves them at zero.
    previous.Swap(m_table);
    m_comment.clear();
    m_offsetDelta = 0;
    m_prefixLength = 0;
    m_directoryStart = 0;
    m_newestTime = 0;
    // An empty source, such as an archive not yet written, gives an empty table that still
    // inherits ids.
    if (m_sourceSize == 0) {
        m_table.InheritIds(previous, unchanged);
        return kOk;
    }
    DirectoryFacts facts;
    // Guarded: a table left half-built by a failed allocation must not stay behind.
    Status status = Guarded([&] { return ReadDirectory(*m_source, m_sourceSize, m_codePage, &m_table, &facts); });
    if (status == kOk) status = Guarded([&] {
        m_table.InheritIds(previous, unchanged);
        return kOk;
    });
    // On any failure the table is emptied rather than left partly filled, and the other fields
    // keep their zeroed values.
    if (status != kOk) {
        m_table.Clear();
        return status;
    }
    m_comment = std::move(facts.comment);
    m_offsetDelta = facts.offsetDelta;
    m_prefixLength = facts.prefixLength;
    m_directoryStart = facts.directoryStart;
    m_newestTime = facts.newestTime;
    // m_aes is only ever set here, never cleared by a reload.
    if (facts.anyAes) m_aes = true;
    return kOk;
}

Status ZipArchive::MountImpl(bool create) {
    // Mounting again changes nothing: the count stays at 1, so a single Release unloads.
    if (m_mountCount > 0) return kOk;
    if (!m_parent) return kErrInvalidParameter;
    // A commit in place that an ended process left half-done is undone before anything is read.
    ZIP_RETURN_IF_FAILED(RecoverArchive(*m_parent, m_path));
    const Status opened = OpenSource();
    // With no source, m_sourceSize is not set by OpenSource, and LoadDirectory's status is ignored
    // on this path.
    if (opened == kErrFileNotFound && create) {
        // A new archive: no source until the first commit writes the file.
        LoadDirectory();
        m_mountCount = 1;
        return kOk;
    }
    ZIP_RETURN_IF_FAILED(opened);
    // If reading the directory fails, the opened source is closed again; Dismiss keeps it open
    // once the load has succeeded.
    ScopeExit closeOnFailure([&] { CloseSource(); });
    ZIP_RETURN_IF_FAILED(LoadDirectory());
    closeOnFailure.Dismiss();
    m_mountCount = 1;
    return kOk;
}

void ZipArchive::DetachReaders() {
    for (auto& stream : m_openStreams)
        if (stream->GetDirection() == EntryStream::Direction::Read) stream->Detach();
}

// The order matters. The writer is detached and a pending update's temporary file is dropped
// before the source closes and the table is reset.
void ZipArchive::Unload() {
    if (m_writeStream) m_writeStream->Detach();
    m_writeStream = nullptr;
    m_writing = nullptr;
    m_held.reset();
    m_replacing = false;
    m_cachedStream.reset();
    if (m_updateDepth > 0) DropTemporaryFile();
    m_updateDepth = 0;
    m_updateFailed = false;
    CloseSource();
    m_table.Reset();
    m_comment.clear();
}

void ZipArchive::Unmount() {
    // Forcing the count to 1 makes the following Release unload, however many mounts there were.
    m_mountCount = 1;
    Release();
}

Status ZipArchive::Release() {
    if (m_mountCount == 0) return kOk;
    if (--m_mountCount == 0) Unload();
    return kOk;
}

Status ZipArchive::CloseImpl() {
    if (m_mountCount == 0) return kOk;
    if (m_updateDepth > 0) {
        // Collapsing nested updates to depth 1 lets a single CommitUpdate(false) end them all. Its
        // status is ignored, so Close still unloads.
        m_updateDepth = 1;
        CommitUpdate(false, nullptr, nullptr);
    }
    if (m_mountCount > 1) m_mountCount = 1;
    return Release();
}

void ZipArchive::FillInfo(const ZipEntry& entry, EntryInfo* info) {
    if (!info) return;
    *info = EntryInfo{};
    info->dosTime = entry.dosTime;
    info->id = entry.id;
    // Folders report only attributes and time; files also report both sizes and an encrypted flag
    // taken from their state bits.
    if (entry.IsFolder()) {
        info->mask = kInfoAttributes | kInfoTime;
        info->attributes = kEntryAttrFolder;
        return;
    }
    info->mask = kInfoAttributes | kInfoTime | kInfoSizes;
    info->attributes = (entry.state & kStateEncrypted) ? kEntryAttrEncrypted : 0;
    info->size = entry.size;
    info->packedSize = entry.packedSize;
}

Status ZipArchive::GetInfoImpl(const wchar_t* path, ByteStream* stream, EntryInfo* info) {
    if (!info) return kErrInvalidParameter;
    if (!IsMounted()) return kErrInvalidParameter;
    // With no path, the info comes from the open stream that matches the pointer; a stream that is
    // not open gives kErrInvalidParameter.
    if (!path) {
        for (auto& open : m_openStreams)
            if (open.get() == stream) {
                *info = open->Info();
                return kOk;
            }
        return kErrInvalidParameter;
    }
    size_t index = 0;
    ZIP_RETURN_IF_FAILED(m_table.Find(path, Lookup::FileOrFolder, &index));
    FillInfo(m_table.At(index), info);
    return kOk;
}

Status ZipArchive::FindEntry(std::wstring_view path, size_t* index) const {
    ZIP_RETURN_IF_FAILED(m_table.Find(path, Lookup::FileOrFolder, index));
    // The lookup ignores a trailing backslash; the caller meant a folder by it.
    if (!path.empty() && path.back() == L'\\' && !m_table.At(*index).IsFolder()) return ZIP_E_KIND_MISMATCH;
    return kOk;
}

Status ZipArchive::FindFirstImpl(const wchar_t* folder, uint32_t flags, FindHandle** handle) {
    if (!handle) return kErrInvalidParameter;
    *handle = nullptr;
    if (!IsMounted()) return kErrInvalidParameter;
    std::unique_ptr<FindHandle> find(new (std::nothrow) FindHandle);
    if (!find) return kErrNoMemory;
    // A trailing backslash is dropped before the lookup. An empty path enumerates the root: the
    // whole table at depth 0 with an empty prefix.
    std::wstring_view path = folder ? folder : L"";
    if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
    find->foldersOnly = (flags & kFindFoldersOnly) != 0;
    find->generation = m_table.Generation();
    if (path.empty()) {
        find->end = m_table.Size();
    } else {
        size_t index = 0;
        // A folder's children lie in (index, SubtreeEnd(index)), and only those at depth + 1 are
        // its direct entries. The prefix keeps the folder's backslash for stripping names.
        ZIP_RETURN_IF_FAILED(m_table.Find(path, Lookup::FolderOnly, &index));
        const ZipEntry& entry = m_table.At(index);
        find->prefix = entry.name;
        find->depth = entry.depth + 1;
        find->next = index + 1;
        find->end = m_table.SubtreeEnd(index);
    }
    *handle = find.release();
    return kOk;
}

Status ZipArchive::FindNextImpl(FindHandle* find, wchar_t* name, uint32_t capacity, EntryInfo* info) {
    if (!find || !name || capacity == 0) return kErrInvalidParameter;
    if (!IsMounted()) return ZIP_E_NO_MORE;
    // For example, if entries were added since the last call, next becomes max(folder + 1,
    // UpperBound(last)), which continues just after the last returned name. If the folder itself
    // is gone, the enumeration ends.
    if (find->generation != m_table.Generation()) {
        // The table changed under the enumeration: find the place again by name.
        size_t folder = 0;
        if (!find->prefix.empty()) {
            if (m_table.Find(find->prefix, Lookup::FolderOnly, &folder) != kOk) return ZIP_E_NO_MORE;
            find->end = m_table.SubtreeEnd(folder);
            find->next = folder + 1;
        } else {
            find->end = m_table.Size();
            find->next = 0;
        }
        if (!find->last.empty()) find->next = std::max(find->next, m_table.UpperBound(find->last));
        find->generation = m_table.Generation();
    }
    while (find->next < find->end) {
        const ZipEntry& entry = m_table.At(find->next);
        // Deeper descendants are stepped over, and so are files when only folders are wanted.
        if (entry.depth != find->depth || (find->foldersOnly && !entry.IsFolder())) {
            ++find->next;
            continue;
        }
        // For example, prefix "a\" and entry "a\b\" give "b": the prefix and the folder's own
        // backslash are removed.
        std::wstring_view relative(entry.name);
        relative.remove_prefix(find->prefix.size());
        if (!relative.empty() && relative.back() == L'\\') relative.remove_suffix(1);
        // Room for the terminator is required, so a 3-character name needs a capacity of 4.
        // Because next is not advanced, a retry with a larger buffer returns the same entry.
        if (relative.size() + 1 > capacity) return kErrInsufficientBuffer;
        memcpy(name, relative.data(), relative.size() * sizeof(wchar_t));
        name[relative.size()] = 0;
        FillInfo(entry, info);
        find->last = entry.name;
        ++find->next;
        return kOk;
    }
    return ZIP_E_NO_MORE;
}

Status ZipArchive::FindClose(FindHandle* handle) {
    // Handles are created only by FindFirstImpl with new, which is why they are freed with delete;
    // null is accepted.
    delete handle;
    return kOk;
}

// Each public operation runs its Impl inside Guarded, so an exception is turned into a status
// instead of escaping the archive.
Status ZipArchive::Mount() {
    return Guarded([&] { return MountImpl(false); });
}
Status ZipArchive::MountOrCreate() {
    return Guarded([&] { return MountImpl(true); });
}
Status ZipArchive::FindFirst(const wchar_t* folder, uint32_t flags, FindHandle** handle) {
    return Guarded([&] { return FindFirstImpl(folder, flags, handle); });
}
Status ZipArchive::FindNext(FindHandle* handle, wchar_t* name, uint32_t capacity, EntryInfo* info) {
    return Guarded([&] { return FindNextImpl(handle, name, capacity, info); });
}
Status ZipArchive::Open(const wchar_t* path, uint32_t access, EntryInfo* info, const wchar_t* password,
                        ByteStream** stream) {
    return Guarded([&] { return OpenImpl(path, access, info, password, stream); });
}
Status ZipArchive::CloseStream(ByteStream* stream) {
    return Guarded([&] { return CloseStreamImpl(stream); });
}
Status ZipArchive::AbortStream(ByteStream* stream) {
    return Guarded([&] { return AbortStreamImpl(stream); });
}
Status ZipArchive::GetInfo(const wchar_t* path, ByteStream* stream, EntryInfo* info) {
    return Guarded([&] { return GetInfoImpl(path, stream, info); });
}
Status ZipArchive::Delete(const wchar_t* path) {
    return Guarded([&] { return DeleteImpl(path); });
}
Status ZipArchive::Rename(const wchar_t* path, const wchar_t* newName, uint32_t flags) {
    return Guarded([&] { return RenameImpl(path, newName, flags); });
}
Status ZipArchive::Close() {
    return Guarded([&] { return CloseImpl(); });
}
Status ZipArchive::BeginUpdate() {
    return Guarded([&] { return BeginUpdateImpl(); });
}
// The progress callback and its data are handed through unchanged to CommitUpdateImpl.
Status ZipArchive::CommitUpdate(bool ok, ProgressCallback progress, void* data) {
    return Guarded([&] { return CommitUpdateImpl(ok, progress, data); });
}

} // namespace zip
