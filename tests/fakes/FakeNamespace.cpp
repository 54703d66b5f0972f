// The in-memory test namespace.
#include "FakeNamespace.h"
#include "CountItems.h"
#include "ExtensionModule.h"
#include "ItemNames.h"
#include "vshell/Exports.h"

#include <string.h>
#include <wctype.h>

namespace fake {
namespace {

using extension::Allocator;

// Works because NewItem hands out the address of the header, which is where this cast treats the
// FakeItem as starting.
FakeItem* AsFake(PIDL item) { return reinterpret_cast<FakeItem*>(item); }

// Adds a backslash only when the folder does not already end with one: ("\\", "a") gives "\\a",
// ("\\pub", "a") gives "\\pub\\a", and an empty folder gives "\\a".
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty() || folder.back() != L'\\') return folder + L"\\" + name;
    return folder + name;
}

// Copies what fits and ends it; no padding, no temporary string (views ask for names per keystroke).
const wchar_t* Put(wchar_t* buffer, uint32_t size, std::wstring_view text) {
    // Truncates rather than fails: with size 4, "hello" becomes "hel" plus the terminator. Returns
    // null only when there is no room at all.
    if (!buffer || !size) return nullptr;
    const size_t length = std::min<size_t>(text.size(), size - 1);
    wmemcpy(buffer, text.data(), length);
    buffer[length] = 0;
    return buffer;
}

// The directory bit comes from the node's folder flag, whatever the stored attributes say.
uint32_t NodeAttributes(const Node* node) { return node->attributes | (node->folder ? kAttrDirectory : 0); }

// Clearing first and copying at most MAX_PATH - 1 characters keeps the name terminated. The
// creation time is the write time, because nodes keep only one time.
void FillFindData(const Node* node, CeFindData* data) {
    memset(data, 0, sizeof(*data));
    data->attributes = NodeAttributes(node);
    data->lastWriteTime = node->writeTime;
    data->creationTime = node->writeTime;
    data->sizeHigh = static_cast<uint32_t>(node->Size() >> 32);
    data->sizeLow = static_cast<uint32_t>(node->Size());
    wcsncpy(data->name, node->name.c_str(), MAX_PATH - 1);
}

} // namespace

// A case-insensitive linear search in which the first match wins.
Node* Node::Child(const std::wstring& childName) const {
    for (const auto& child : children)
        if (_wcsicmp(child->name.c_str(), childName.c_str()) == 0) return child.get();
    return nullptr;
}

// ---- Streams --------------------------------------------------------------------------------------

class FakeStream final : public ShellStream {
public:
    // Starts with one reference and counts itself in the owner's m_liveStreams until the last
    // Release, so streams that are still open show up there.
    FakeStream(FakeNamespace* owner, std::string data, std::wstring folder, std::wstring name)
        : m_owner(owner), m_data(std::move(data)), m_folder(std::move(folder)), m_name(std::move(name)) {
        ++m_owner->m_liveStreams;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        ULONG left = --m_references;
        if (!left) {
            --m_owner->m_liveStreams;
            delete this;
        }
        return left;
    }
    uint32_t Read(void* buffer, uint32_t bytes) override {
        // An injected Read failure returns 0 bytes and leaves the error in GetLastError. A nonzero
        // readChunk caps each read to force short reads.
        if (uint32_t error = m_owner->Failure(Slot::Read)) return Fail(error);
        const Failures& f = m_owner->m_failures;
        if (f.readChunk && bytes > f.readChunk) bytes = f.readChunk;
        // After a Seek past the end, no bytes are left and the read returns 0.
        const size_t left = m_position < m_data.size() ? m_data.size() - m_position : 0;
        const uint32_t count = static_cast<uint32_t>(left < bytes ? left : bytes);
        memcpy(buffer, m_data.data() + m_position, count);
        m_position += count;
        m_lastError = 0;
        return count;
    }
    uint32_t Write(const void* buffer, uint32_t bytes) override {
        // Only the first error is kept in m_writeError; CloseStream and FinishWrite refuse the
        // commit with it.
        if (uint32_t error = m_owner->Failure(Slot::Write)) {
            if (!m_writeError) m_writeError = error;
            return Fail(error);
        }
        Failures& f = m_owner->m_failures;
        if (f.writeChunk && bytes > f.writeChunk) bytes = f.writeChunk;
        uint32_t count = bytes;
        m_lastError = 0;
        // A negative diskSpace means unlimited. Otherwise the write is cut to what is left: with
        // diskSpace 10 and a 16-byte write, 10 bytes go in, diskSpace drops to 0 and disk full is
        // reported, and every later write stores 0 bytes.
        if (f.diskSpace >= 0 && count > f.diskSpace) {
            count = static_cast<uint32_t>(f.diskSpace);
            m_lastError = kErrDiskFull;
            if (!m_writeError) m_writeError = kErrDiskFull;
        }
        if (f.diskSpace >= 0) f.diskSpace -= count;
        // Writing after a Seek past the end fills the gap with zero bytes.
        if (m_position + count > m_data.size()) m_data.resize(m_position + count);
        memcpy(m_data.data() + m_position, buffer, count);
        m_position += count;
        return count;
    }
    int64_t Seek(int64_t position) override {
        if (uint32_t error = m_owner->Failure(Slot::Seek)) {
            m_lastError = error;
            return -1;
        }
        // Positions past the end are accepted; only negative ones are refused.
        if (position < 0) {
            m_lastError = kErrInvalidParameter;
            return -1;
        }
        m_position = static_cast<size_t>(position);
        return position;
    }
    int64_t Tell() override { return static_cast<int64_t>(m_position); }
    HANDLE GetHandle() override { return nullptr; }
    uint32_t GetLastError() override { return m_lastError; }

    // Only OpenWrite gives a stream a name.
    bool Writing() const { return !m_name.empty(); }
    std::wstring Path() const { return Join(m_folder, m_name); }
    // The first failed Write's error: a commit is refused with it.
    uint32_t WriteError() const { return m_writeError; }
    // Puts the written bytes in place as a file of the tree.
    void Install(const CeFindData* source) {
        // If the target folder has been removed meanwhile, nothing is installed and no error is
        // raised. An existing file keeps its node and gets the new bytes; without a source it also
        // keeps its attributes and time.
        Node* folder = m_owner->Find(m_folder);
        if (!folder) return;
        Node* node = folder->Child(m_name);
        if (!node) {
            auto made = std::make_unique<Node>();
            made->name = m_name;
            made->parent = folder;
            node = made.get();
            folder->children.push_back(std::move(made));
        }
        node->content = m_data;
        node->reportedSize = 0;
        if (source) {
            // The directory bit is stripped so that an installed file never claims to be a folder.
            node->attributes = source->attributes & ~kAttrDirectory;
            node->writeTime = source->lastWriteTime;
        }
    }

private:
    // Private, so a stream can only be destroyed through Release.
    ~FakeStream() = default;
    uint32_t Fail(uint32_t error) {
        m_lastError = error;
        return 0;
    }
    FakeNamespace* m_owner;
    std::string m_data;
    std::wstring m_folder, m_name; // empty name: a read stream
    size_t m_position = 0;
    uint32_t m_lastError = 0;
    uint32_t m_writeError = 0;
    ULONG m_references = 1;
};

// ---- Folders --------------------------------------------------------------------------------------

class FakeFolder final : public ShellFolder, private shell::FolderExpander {
public:
    explicit FakeFolder(FakeNamespace* owner) : m_owner(owner) { ++m_owner->m_liveFolders; }

    HRESULT BeginEnum(uint32_t flags, uint32_t count, const PIDL* items, DynPidlArray* array, const void*,
                      void*) override {
        // A second BeginEnum drops whatever the first one left pending.
        EndEnum();
        if (count == 0 || !items || !array) return E_FAIL;
        if (uint32_t error = m_owner->Failure(Slot::BeginEnum)) return static_cast<HRESULT>(error);
        // Only items[0] is listed. The whole selection is kept, by pointer, for CountItems, so
        // items and array must outlive the enumeration.
        Node* node = m_owner->Find(m_owner->PathOf(items[0]));
        // A file lists nothing, but counting a selection that starts with one is fine.
        if (!node) return E_FAIL;
        m_flags = flags;
        m_count = count;
        m_items = items;
        m_array = array;
        m_folderItem = items[0];
        for (const auto& child : node->children) m_pending.push_back(child.get());
        return 0;
    }
    HRESULT Next(PIDL* item) override {
        if (!item) return E_FAIL;
        *item = nullptr;
        if (uint32_t error = m_owner->Failure(Slot::Next)) return static_cast<HRESULT>(error);
        // Shared with the owner's other folders. A negative value means no limit, and 0 fails at
        // once. With 2, two items come back and then E_FAIL.
        int& limit = m_owner->m_failures.failNextAfter;
        while (m_next < m_pending.size()) {
            if (limit == 0) return E_FAIL;
            const Node* node = m_pending[m_next++];
            if (!Wanted(node)) continue;
            // An absolute item carries its full path and has no parent; a relative one holds just
            // the name and points at the listed folder.
            const bool absolute = (m_flags & kEnumAbsolute) != 0;
            const std::wstring name = absolute ? Join(m_owner->PathOf(m_folderItem), node->name) : node->name;
            *item = m_owner->NewItem(node, name, absolute ? nullptr : m_folderItem, absolute, m_array);
            // NewItem gives null on allocation failure or when the name is too long for a 16-bit
            // record size.
            if (!*item) return E_OUTOFMEMORY;
            if (limit > 0) --limit;
            return 0;
        }
        return E_FAIL;
    }
    HRESULT CountItems(uint32_t* count, uint64_t* bytes) override {
        if (uint32_t error = m_owner->Failure(Slot::CountItems)) return static_cast<HRESULT>(error);
        if (!m_array) return E_FAIL;
        // Needs a preceding BeginEnum for m_array. The counting goes back to this object through
        // AppendChildren and SizeOf.
        return shell::CountItemsInOrder(m_array, m_count, m_items, (m_flags & kEnumRecursiveCount) != 0, *this,
                                        count, bytes);
    }
    HRESULT EndEnum() override {
        m_pending.clear();
        m_next = 0;
        return 0;
    }
    uint32_t BeginTransfer() override {
        m_owner->calls.push_back(L"BeginTransfer");
        return 0;
    }
    uint32_t EndTransfer(uint32_t result) override {
        m_owner->calls.push_back(L"EndTransfer " + std::to_wstring(result));
        if (m_owner->m_failures.endTransfer) return m_owner->m_failures.endTransfer;
        // An archive commits its batch here and answers with the commit's outcome; the others
        // give back the run's result.
        return (m_owner->m_type & kKindTypeMask) == kKindArchive ? 0 : result;
    }
    uint32_t OpenRead(PIDL item, CeFindData* data, ShellStream** stream) override {
        if (!stream) return kErrInvalidParameter;
        *stream = nullptr;
        const std::wstring path = m_owner->PathOf(item);
        // The call is logged before the injected failure is checked, so failing attempts also
        // appear in calls.
        m_owner->calls.push_back(L"OpenRead " + path);
        if (uint32_t error = m_owner->Failure(Slot::OpenRead, path)) return error;
        Node* node = m_owner->Find(path);
        if (!node) return kErrNotFound;
        if (node->folder) return ERROR_ACCESS_DENIED;
        if (data) FillFindData(node, data);
        *stream = new FakeStream(m_owner, node->content, L"", L"");
        return 0;
    }
    uint32_t OpenWrite(PIDL folder, const wchar_t* name, CeFindData* data, ShellStream** stream) override {
        // data is required because a name clash fills it with the existing file's details.
        if (!stream || !name || !data) return kErrInvalidParameter;
        *stream = nullptr;
        if (!shell::IsPlainRelativePath(name)) return kErrInvalidName;
        // A relative name writes into a subfolder, which must exist.
        const std::wstring full = Join(m_owner->PathOf(folder), name);
        m_owner->calls.push_back(L"OpenWrite " + full);
        if (uint32_t error = m_owner->Failure(Slot::OpenWrite, full)) return error;
        const size_t slash = full.find_last_of(L'\\');
        // A slash at index 0 means the root: "\\a.txt" gives folder "\\" and leaf "a.txt", while
        // "\\pub\\x\\a.txt" gives "\\pub\\x".
        const std::wstring folderPath = slash == 0 ? L"\\" : full.substr(0, slash);
        const std::wstring leaf = full.substr(slash + 1);
        Node* target = m_owner->Find(folderPath);
        if (!target || !target->folder) return kErrNotAFolder;
        // An existing name is refused with kErrExists unless the caller's attributes carry
        // kAttrInRom or kAttrRomModule. Even then, a file marked kAttrInRom cannot be replaced.
        // Nothing reaches the tree until the stream is committed.
        if (const Node* existing = target->Child(leaf)) {
            if (!(data->attributes & (kAttrInRom | kAttrRomModule))) {
                FillFindData(existing, data);
                return kErrExists;
            }
            if (existing->attributes & kAttrInRom) return ERROR_ACCESS_DENIED;
        }
        *stream = new FakeStream(m_owner, std::string(), folderPath, leaf);
        return 0;
    }
    uint32_t CloseStream(ShellStream** stream, uint32_t mode) override {
        if (!stream || !*stream) return 0;
        uint32_t error = m_owner->Failure(Slot::CloseStream);
        auto* fake = static_cast<FakeStream*>(*stream);
        // Read streams, aborts and injected failures are only released. A write stream is
        // installed with its existing attributes kept.
        if (!error && mode != kCloseAbort && fake->Writing()) {
            error = fake->WriteError();
            if (!error) fake->Install(nullptr);
        }
        fake->Release();
        *stream = nullptr;
        return error;
    }
    // Like CloseStream, but the source's attributes and time are installed. The stream is released
    // and nulled even on error, so the caller cannot reuse it.
    uint32_t FinishWrite(ShellStream** stream, const CeFindData* source) override {
        if (!stream || !*stream) return kErrInvalidParameter;
        auto* fake = static_cast<FakeStream*>(*stream);
        m_owner->calls.push_back(L"FinishWrite " + fake->Path());
        uint32_t error = m_owner->Failure(Slot::FinishWrite, fake->Path());
        if (!error) error = fake->WriteError();
        if (!error) fake->Install(source);
        fake->Release();
        *stream = nullptr;
        return error;
    }
    uint32_t CreateFolder(PIDL parent, const wchar_t* name) override {
        if (!name) return kErrInvalidParameter;
        if (!shell::IsPlainRelativePath(name)) return kErrInvalidName;
        const std::wstring path = m_owner->PathOf(parent);
        const std::wstring full = Join(path, name);
        m_owner->calls.push_back(L"CreateFolder " + full);
        if (uint32_t error = m_owner->Failure(Slot::MakeFolder, full)) return error;
        // Both the parent and the folder just above the new leaf must exist: the name "a\\b" needs
        // "a" to exist already.
        if (!m_owner->Find(path) || !m_owner->Find(full.substr(0, full.find_last_of(L'\\'))))
            return ERROR_PATH_NOT_FOUND;
        // Any existing node counts as a clash here, a file as well as a folder.
        if (m_owner->Find(Join(path, name))) return ERROR_ALREADY_EXISTS;
        m_owner->AddFolder(Join(path, name));
        return 0;
    }
    uint32_t Delete(PIDL item, const wchar_t* name) override {
        std::wstring path = m_owner->PathOf(item);
        if (name) path = Join(path, name);
        m_owner->calls.push_back(L"Delete " + path);
        if (uint32_t error = m_owner->Failure(Slot::Delete, path)) return error;
        Node* node = m_owner->Find(path);
        // The root has no parent, so deleting it reports not found.
        if (!node || !node->parent) return kErrNotFound;
        if (node->attributes & kAttrInRom) return ERROR_ACCESS_DENIED;
        if (node->folder && !node->children.empty()) return ERROR_DIR_NOT_EMPTY;
        auto& siblings = node->parent->children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (it->get() == node) {
                // Erasing the owning pointer frees the node. Open write streams find their folder
                // again by path, so they install nothing if it is gone.
                siblings.erase(it);
                break;
            }
        return 0;
    }
    // 0x8000 is 32768 bytes.
    uint32_t GetBufferSize() override { return 0x8000; }
    uint32_t SetupProgress(StdProgressInterface*, uint32_t) override { return 0; }
    const wchar_t* GetErrorText(uint32_t) override { return nullptr; }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        ULONG left = --m_references;
        if (!left) {
            --m_owner->m_liveFolders;
            delete this;
        }
        return left;
    }

private:
    ~FakeFolder() = default;

    // kEnumNoFilter counts only when all of its bits are set. Otherwise the folder and file bits
    // and the hidden bit decide.
    bool Wanted(const Node* node) const {
        if ((m_flags & kEnumNoFilter) == kEnumNoFilter) return true;
        if (node->folder && !(m_flags & kEnumFolders)) return false;
        if (!node->folder && !(m_flags & kEnumFiles)) return false;
        if ((node->attributes & kAttrHidden) && !(m_flags & kEnumHidden)) return false;
        return true;
    }

    // A folder missing from the tree appends nothing and still succeeds.
    HRESULT AppendChildren(PIDL folder, DynPidlArray* array) override {
        Node* node = m_owner->Find(m_owner->PathOf(folder));
        if (!node) return 0;
        for (const auto& child : node->children) {
            if (!Wanted(child.get())) continue;
            if (!m_owner->NewItem(child.get(), child->name, folder, false, array)) return E_OUTOFMEMORY;
        }
        return 0;
    }
    uint64_t SizeOf(PIDL item) override { return ItemSize(item); }

    FakeNamespace* m_owner;
    ULONG m_references = 1;
    uint32_t m_flags = 0, m_count = 0;
    const PIDL* m_items = nullptr;
    DynPidlArray* m_array = nullptr;
    PIDL m_folderItem = nullptr;
    std::vector<const Node*> m_pending;
    size_t m_next = 0;
};

// ---- The namespace --------------------------------------------------------------------------------

FakeNamespace::FakeNamespace(uint16_t type) : m_root(std::make_unique<Node>()), m_type(type) {
    m_root->name = L"\\";
    m_root->folder = true;
}

FakeNamespace::~FakeNamespace() = default;

// An error set for the whole slot wins over one set for a path. The path is matched as the callers
// build it, e.g. "\\pub\\a.txt".
uint32_t FakeNamespace::Failure(Slot slot, const std::wstring& path) const {
    if (uint32_t error = Failure(slot)) return error;
    auto item = m_failures.pathErrors.find(path);
    if (item == m_failures.pathErrors.end()) return 0;
    auto it = item->second.find(slot);
    return it == item->second.end() ? 0 : it->second;
}

uint32_t FakeNamespace::Failure(Slot slot) const {
    auto it = m_failures.errors.find(slot);
    return it == m_failures.errors.end() ? 0 : it->second;
}

Node* FakeNamespace::Find(const std::wstring& path) const {
    Node* node = m_root.get();
    for (const auto& part : shell::SplitItemPath(path)) {
        node = node->Child(part);
        if (!node) return nullptr;
    }
    return node;
}

// Creates each missing part and reuses parts that already exist.
Node* FakeNamespace::AddFolder(const std::wstring& path) {
    Node* node = m_root.get();
    for (const auto& part : shell::SplitItemPath(path)) {
        Node* child = node->Child(part);
        if (!child) {
            auto made = std::make_unique<Node>();
            made->name = part;
            made->folder = true;
            made->parent = node;
            child = made.get();
            node->children.push_back(std::move(made));
        }
        node = child;
    }
    return node;
}

// Every call adds a new node; kAttrArchive is always set and the write time is the current time.
Node* FakeNamespace::AddFile(const std::wstring& path, const std::string& content, uint32_t attributes) {
    const size_t slash = path.find_last_of(L'\\');
    Node* folder = AddFolder(path.substr(0, slash));
    auto made = std::make_unique<Node>();
    made->name = path.substr(slash + 1);
    made->content = content;
    made->attributes = attributes | kAttrArchive;
    made->parent = folder;
    GetSystemTimeAsFileTime(&made->writeTime);
    Node* node = made.get();
    folder->children.push_back(std::move(made));
    return node;
}

PIDL FakeNamespace::NewItem(const Node* node, const std::wstring& name, PIDL parent, bool absolute,
                            DynPidlArray* array) {
    // Two extra characters beyond the name: its terminator plus one spare. A 5-character name adds
    // 14 bytes. The total must fit the 16-bit cb.
    const size_t bytes = offsetof(FakeItem, name) + (name.size() + 2) * sizeof(wchar_t);
    if (bytes > 0xFFFF) return nullptr;
    // With an array the record lives in that array's pool; otherwise it comes from the shared
    // allocator, and FreeItem returns it there.
    void* memory = array ? array->AllocItem(static_cast<uint32_t>(bytes)) : Allocator()->Alloc(bytes);
    if (!memory) return nullptr;
    auto* item = static_cast<FakeItem*>(memory);
    memset(item, 0, bytes);
    item->header.cb = static_cast<uint16_t>(bytes);
    item->header.tag = parent ? parent->tag : 0;
    item->header.parent = parent;
    item->header.handler = this;
    item->header.attributes = NodeAttributes(node);
    item->header.icon = -1;
    item->header.kind = static_cast<uint16_t>(m_type | (absolute ? kKindAbsolute : 0));
    // Files over 4 GB store 0xFFFFFFFF; GetDisplayName's exact size then looks up the node.
    item->size = node->Size() > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<uint32_t>(node->Size());
    item->writeTime = node->writeTime;
    memcpy(item->name, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return &item->header;
}

// The item is absolute, with the full path as its name; a path not in the tree gives null.
PIDL FakeNamespace::MakeItem(const std::wstring& path) {
    const Node* node = Find(path);
    return node ? NewItem(node, path, nullptr, true, nullptr) : nullptr;
}

void FakeNamespace::FreeItem(PIDL item) {
    if (!item) return;
    // The handler is released before the memory is freed. For this namespace, Release only counts.
    item->handler->Release();
    Allocator()->Free(item);
}

// Collects names from the item towards its parents and stops at the first absolute item, whose
// name is already a full path. An absolute "\\pub" with a child "readme.txt" gives
// "\\pub\\readme.txt".
std::wstring FakeNamespace::PathOf(PIDL item) const {
    std::vector<const wchar_t*> names;
    for (PIDL at = item; at; at = at->parent) {
        names.push_back(AsFake(at)->name);
        if (at->kind & kKindAbsolute) break;
    }
    std::wstring path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) path = path.empty() ? *it : Join(path, *it);
    return path;
}

HRESULT FakeNamespace::CreateFolder(HWND, ShellFolder** folder) {
    if (!folder) return E_FAIL;
    *folder = nullptr;
    if (uint32_t error = Failure(Slot::CreateFolderObject)) return static_cast<HRESULT>(error);
    *folder = new FakeFolder(this);
    return 0;
}

HRESULT FakeNamespace::GetIcon(PIDL item, uint32_t, int32_t* icon) {
    if (!item || !icon) return E_FAIL;
    *icon = item->icon;
    return 0;
}

HRESULT FakeNamespace::ParseDisplayName(const wchar_t* path, void*, PIDL* item, uint32_t* attributes) {
    if (!item) return kExtensionFailure;
    *item = path ? MakeItem(path) : nullptr;
    if (!*item) return kExtensionFailure;
    // Narrows the caller's attribute mask for the new item.
    if (attributes) GetAttributesOf(1, item, attributes);
    return 0;
}

HRESULT FakeNamespace::MakeAbsolute(PIDL item, PIDL* absolute) {
    if (!absolute) return E_FAIL;
    *absolute = item ? MakeItem(PathOf(item)) : nullptr;
    return *absolute ? 0 : E_FAIL;
}

HRESULT FakeNamespace::SetItemName(PIDL item, const wchar_t* name, uint32_t flags, PIDL* renamed) {
    // On failure the caller gets back the original item.
    if (renamed) *renamed = item;
    if (!item || !name) return kExtensionFailure;
    const size_t needed = offsetof(FakeItem, name) + (wcslen(name) + 2) * sizeof(wchar_t);
    if (needed > 0xFFFF) return kExtensionFailure;
    if (item->cb < needed) {
        // Items held in a pool cannot be reallocated, so a longer name fails there.
        if (flags & kRenameInPool) return kExtensionFailure;
        auto* grown = static_cast<PIDL>(Allocator()->Realloc(item, needed));
        if (!grown) return kExtensionFailure;
        item = grown;
        item->cb = static_cast<uint16_t>(needed);
    }
    // Only the item's stored name changes; the node in the tree keeps its old name.
    wcscpy(AsFake(item)->name, name);
    if (renamed) *renamed = item;
    return 0;
}

int32_t FakeNamespace::CompareItems(uint32_t key, PIDL a, PIDL b) {
    const bool folderA = IsFolderItem(a), folderB = IsFolderItem(b);
    // With kSortFoldersFirst, folders come before files; without it, files come first. Items of
    // the same sort are then ordered by size when sizes are shown, and otherwise by name, ignoring
    // case.
    if (folderA != folderB) return (folderA == ((key & kSortFoldersFirst) != 0)) ? -1 : 1;
    if ((key & kShowKindMask) == kShowSize && ItemSize(a) != ItemSize(b)) return ItemSize(a) < ItemSize(b) ? -1 : 1;
    return _wcsicmp(AsFake(a)->name, AsFake(b)->name);
}

HRESULT FakeNamespace::GetAttributesOf(uint32_t count, const PIDL* items, uint32_t* flags) {
    if (!flags) return E_FAIL;
    // Only clears bits the caller set, never adds any; renaming is offered for a single item only.
    if (count != 1) *flags &= ~kCanRename;
    for (uint32_t i = 0; i < count; ++i) {
        if (!IsFolderItem(items[i])) *flags &= ~(kIsFolder | kHasSubfolders | kDropTarget);
        if (!(items[i]->attributes & kAttrReadOnly)) *flags &= ~kIsReadOnly;
        *flags &= ~(kCanRestore | kIsRemovable);
    }
    return 0;
}

HRESULT FakeNamespace::GetUIObject(HWND, uint32_t, const PIDL*, const GUID*, uint32_t*, void** object) {
    if (object) *object = nullptr;
    return E_NOTIMPL;
}

const wchar_t* FakeNamespace::GetDisplayName(PIDL item, uint32_t kind, wchar_t* buffer, uint32_t size) {
    if (buffer && size) buffer[0] = 0;
    if (!item) return nullptr;
    const wchar_t* name = AsFake(item)->name;
    const wchar_t* slash = wcsrchr(name, L'\\');
    // A trailing backslash keeps the whole name, so the root "\\" stays "\\".
    const wchar_t* namePart = slash && slash[1] ? slash + 1 : name;
    switch (kind & kShowKindMask) {
    case kShowStoredName:
        // Without a buffer this points into the item itself and lives as long as the item does.
        return buffer ? Put(buffer, size, name) : name;
    case kShowFileName:
    case kShowDisplayName:
        return buffer ? Put(buffer, size, namePart) : namePart;
    case kShowFullPath:
        return buffer ? Put(buffer, size, PathOf(item)) : nullptr;
    case kShowSize:
        return buffer ? Put(buffer, size, std::to_wstring(ItemSize(item))) : nullptr;
    case kShowExactSize: {
        if (!buffer || IsFolderItem(item)) return nullptr;
        // The record holds 32 bits; the node knows the rest (looked up only then: views ask per row).
        if (AsFake(item)->size != 0xFFFFFFFFu) return Put(buffer, size, std::to_wstring(AsFake(item)->size));
        const Node* node = Find(PathOf(item));
        return Put(buffer, size, std::to_wstring(node ? node->Size() : AsFake(item)->size));
    }
    case kShowSizePointer:
        // Gives the address of the 32-bit size field, and only when no buffer was passed.
        return buffer ? nullptr : reinterpret_cast<const wchar_t*>(&AsFake(item)->size);
    default:
        return nullptr;
    }
}

// Only counts the call; the namespace stays alive.
HRESULT FakeNamespace::Release() {
    ++m_releaseCalls;
    return 0;
}

} // namespace fake
