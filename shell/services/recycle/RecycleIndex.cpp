// Opening, checking, appending to and rewriting a bin's index.
#include "RecycleIndex.h"
#include "BinLocation.h"
#include "NameChecksum.h"
#include "device/Device.h"

#include <algorithm>
#include <map>
#include <utility>

namespace shell {
namespace {

constexpr int kMaxSetAside = 9;
// How often an index held by another operation is tried again while waiting for it.
constexpr DWORD kRetryMs = 20;

bool WriteAt(HANDLE file, uint64_t position, const void* bytes, size_t count) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) return false;
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        const DWORD chunk = count > (1u << 20) ? (1u << 20) : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(file, at, chunk, &written, nullptr) || written != chunk) return false;
        at += chunk;
        count -= chunk;
    }
    return true;
}

bool ReadAll(HANDLE file, std::vector<uint8_t>* bytes) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) return false;
    // Read no more than an index can be: a larger file is refused by the check anyway.
    const uint64_t wanted = static_cast<uint64_t>(size.QuadPart) > kMaxIndexBytes
                                ? kMaxIndexBytes + 1
                                : static_cast<uint64_t>(size.QuadPart);
    bytes->assign(static_cast<size_t>(wanted), 0);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
    size_t done = 0;
    while (done < bytes->size()) {
        DWORD read = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1u << 20));
        if (!ReadFile(file, bytes->data() + done, chunk, &read, nullptr)) return false;
        if (read == 0) break;
        done += read;
    }
    bytes->resize(done);
    return true;
}

} // namespace

RecycleIndex::RecycleIndex(std::wstring binFolder, bool create, DWORD waitMs) : m_bin(std::move(binFolder)) {
    const DWORD start = GetTickCount();
    while (!OpenExisting()) {
        const DWORD error = GetLastError();
        const bool waited = GetTickCount() - start >= waitMs;
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            m_how = Opened::Missing;
            if (create && CreateNew()) {
                m_how = Opened::New;
                return;
            }
            // Another operation may have made it meanwhile: that one is opened (or waited for).
            if (!create || waited || !platform::DevFileExists(IndexPath().c_str())) return;
        } else if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            m_how = Opened::Locked;
            if (waited) return;
            Sleep(kRetryMs);
        } else {
            m_how = Opened::Failed;
            return;
        }
    }
    switch (Load()) {
    case Loaded::Unreadable:
        // Unreadable now is not damaged: nothing is set aside for a read error.
        m_how = Opened::Failed;
        m_file.Reset();
        return;
    case Loaded::Current:
        m_how = Opened::Existing;
        return;
    case Loaded::Old:
        // Written anew in the current format; when that fails the old file stays for the next try.
        m_how = Rewrite(m_model) ? Opened::Converted : Opened::Failed;
        if (m_how == Opened::Failed) m_file.Reset();
        return;
    case Loaded::Damaged:
        m_file.Reset();
        m_model = IndexModel();
        if (!SetAside()) {
            m_how = Opened::Failed;
            return;
        }
        m_how = Opened::SetAside;
        if (create) CreateNew();
        return;
    }
}

std::wstring RecycleIndex::IndexPath() const {
    return m_bin + L"\\" + kIndexFileName;
}

std::wstring RecycleIndex::WorkingCopyPath() const {
    return IndexPath() + L"2";
}

bool RecycleIndex::OpenExisting() {
    m_file.Reset(platform::DevCreateFile(IndexPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL));
    return m_file.IsValid();
}

bool RecycleIndex::CreateNew() {
    const std::wstring path = IndexPath();
    m_model = IndexModel();
    const std::vector<uint8_t> bytes = WriteIndex(m_model);
    m_file.Reset(platform::DevCreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW,
                                         FILE_ATTRIBUTE_HIDDEN));
    if (!m_file) return false;
    if (!WriteAt(m_file.Get(), 0, bytes.data(), bytes.size()) || !FlushFileBuffers(m_file.Get())) {
        // A half-written index would only be set aside next time: it goes now.
        m_file.Reset();
        platform::DevDeleteFile(path.c_str());
        return false;
    }
    m_fileBytes = bytes.size();
    return true;
}

RecycleIndex::Loaded RecycleIndex::Load() {
    std::vector<uint8_t> bytes;
    if (!ReadAll(m_file.Get(), &bytes)) return Loaded::Unreadable;
    ParsedIndex parsed = ParseIndex(bytes.data(), bytes.size());
    m_problem = parsed.problem;
    if (parsed.shape == IndexShape::Damaged) return Loaded::Damaged;
    m_model = std::move(parsed.model);
    m_fileBytes = bytes.size();
    return parsed.shape == IndexShape::Old ? Loaded::Old : Loaded::Current;
}

bool RecycleIndex::SetAside() {
    const std::wstring folder = m_bin + L"\\" + kSetAsideFolderName;
    if (!platform::DevFolderExists(folder.c_str())) {
        if (!platform::DevCreateFolder(folder.c_str())) return false;
        platform::DevSetAttributes(folder.c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
    const std::wstring path = IndexPath();
    for (int n = 1; n <= kMaxSetAside; ++n) {
        const std::wstring aside = SetAsidePath(m_bin, n);
        // Never over an earlier one: each may be the only record of some recycled files.
        if (platform::DevMoveFile(path.c_str(), aside.c_str())) return true;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

std::wstring_view NameInBin(const IndexEntry& entry) {
    if (!entry.storedName.empty()) return entry.storedName;
    return LastComponent(entry.path);
}

std::wstring SetAsidePath(const std::wstring& binFolder, int n) {
    return binFolder + L"\\" + kSetAsideFolderName + L"\\~Recycle" + (n > 1 ? std::to_wstring(n) : L"") +
           L".rrb";
}

bool RecycleIndex::Rewrite(const IndexModel& model) {
    if (!IsValid()) return false;
    const std::vector<uint8_t> bytes = WriteIndex(model);
    if (bytes.empty()) return false;
    const std::wstring index = IndexPath(), work = WorkingCopyPath();
    // A working copy left by a rewrite that was cut short is of no use.
    platform::DevSetAttributes(work.c_str(), FILE_ATTRIBUTE_NORMAL);
    {
        // Written while the index is still held, so that no other operation changes it meanwhile.
        platform::UniqueFile copy(
            platform::DevCreateFile(work.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN));
        if (!copy || !WriteAt(copy.Get(), 0, bytes.data(), bytes.size()) || !FlushFileBuffers(copy.Get())) {
            copy.Reset();
            platform::DevDeleteFile(work.c_str());
            return false;
        }
    }
    // The index can be replaced only once it is closed.
    m_file.Reset();
    const bool replaced = platform::DevMoveFileEx(work.c_str(), index.c_str(),
                                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) platform::DevDeleteFile(work.c_str());
    if (!OpenExisting()) return false;
    // Only an index in the current format is used now; anything else ends this open.
    if (Load() != Loaded::Current) {
        m_file.Reset();
        return false;
    }
    return replaced;
}

bool RecycleIndex::AddEntry(uint64_t size, const std::wstring& originalPath, const std::wstring& nameInBin) {
    if (!IsValid() || size > 0xFFFFFFFFu || originalPath.empty() || originalPath.size() > kMaxOriginalPath ||
        originalPath[0] == kStoredNameMark || nameInBin.size() > kMaxOriginalPath ||
        nameInBin.find(L'\0') != std::wstring::npos)
        return false;
    IndexEntry entry;
    entry.size = static_cast<uint32_t>(size);
    entry.path = originalPath;
    // A file under the path's own name needs nothing more: every reader of the index finds it.
    if (nameInBin != LastComponent(originalPath)) entry.storedName = nameInBin;
    entry.checksum = NameChecksum(NameInBin(entry));
    if (m_model.entries.size() >= m_model.capacity) {
        IndexModel grown = m_model;
        grown.capacity += kIndexCapacityStep;
        if (grown.capacity < m_model.capacity || !Rewrite(grown)) return false;
    }

    // Paths start on an even byte, as the paths written by a rewrite do.
    const uint64_t at = (m_fileBytes + 1) & ~uint64_t(1);
    const uint64_t end = at + StringBytes(entry);
    if (end > kMaxIndexBytes) return false;
    std::vector<uint8_t> strings(static_cast<size_t>(StringBytes(entry)));
    PutStrings(strings.data(), entry);
    const uint32_t count = Count();
    uint8_t slot[kIndexEntryBytes];
    PutU32(slot, entry.checksum);
    PutU32(slot + 4, entry.size);
    PutU32(slot + 8, static_cast<uint32_t>(at - StringAreaStart(m_model.capacity)));
    uint8_t header[kIndexHeaderBytes];
    WriteIndexHeader(header, count + 1, m_model.capacity, m_model.Total() + entry.size);
    // Strings, slot, header: until the header is written the file is the old index with spare bytes.
    const bool written = WriteAt(m_file.Get(), at, strings.data(), strings.size()) &&
                         WriteAt(m_file.Get(), EntryPosition(count), slot, sizeof(slot)) &&
                         WriteAt(m_file.Get(), 0, header, sizeof(header)) && FlushFileBuffers(m_file.Get());
    if (!written) {
        // What is on disk is no longer known for sure: this open ends, the next one checks the file.
        m_file.Reset();
        return false;
    }
    m_model.entries.push_back(std::move(entry));
    m_fileBytes = end;
    return true;
}

bool RecycleIndex::GetEntry(uint32_t index, std::wstring* originalPath, uint32_t* size) const {
    if (index >= m_model.entries.size()) return false;
    if (originalPath) *originalPath = m_model.entries[index].path;
    if (size) *size = m_model.entries[index].size;
    return true;
}

int RecycleIndex::FindEntry(std::wstring_view name, std::wstring* originalPath) const {
    // The names themselves are compared: the stored checksum only says what a reader without the
    // strings could look for, and another lower-casing would give another one.
    for (size_t i = m_model.entries.size(); i-- > 0;) {
        const IndexEntry& entry = m_model.entries[i];
        if (!SameName(NameInBin(entry), name)) continue;
        if (originalPath) *originalPath = entry.path;
        return static_cast<int>(i);
    }
    return -1;
}

bool RecycleIndex::RemoveWhere(const std::vector<bool>& drop) {
    IndexModel kept;
    kept.capacity = m_model.capacity;
    for (size_t i = 0; i < m_model.entries.size(); ++i)
        if (!drop[i]) kept.entries.push_back(m_model.entries[i]);
    if (kept.entries.size() == m_model.entries.size()) return false;
    return Rewrite(kept);
}

bool RecycleIndex::RemoveEntries(uint32_t first, uint32_t last) {
    if (!IsValid() || first > last || last >= Count()) return false;
    std::vector<bool> drop(Count(), false);
    for (uint32_t i = first; i <= last; ++i)
        drop[i] = true;
    return RemoveWhere(drop);
}

bool RecycleIndex::RemoveEntriesNamed(std::wstring_view name) {
    if (!IsValid()) return false;
    std::vector<bool> drop(Count(), false);
    for (size_t i = 0; i < drop.size(); ++i)
        drop[i] = SameName(NameInBin(m_model.entries[i]), name);
    return RemoveWhere(drop);
}

bool RecycleIndex::Trim(uint64_t limit) {
    if (!IsValid()) return false;
    uint64_t total = m_model.Total();
    if (total <= limit) return true;
    // The newest entry of each name in the bin owns the file of that name; older ones (left by a
    // writer that replaced files in the bin) must not take it with them.
    std::map<std::wstring, size_t> newest;
    for (size_t i = 0; i < m_model.entries.size(); ++i)
        newest[NameKey(NameInBin(m_model.entries[i]))] = i;
    std::vector<bool> drop(m_model.entries.size(), false);
    for (size_t i = 0; i < m_model.entries.size() && total > limit; ++i) {
        const IndexEntry& entry = m_model.entries[i];
        const std::wstring_view name = NameInBin(entry);
        if (UsableBinName(name) && newest[NameKey(name)] == i) {
            const std::wstring file = m_bin + L"\\" + std::wstring(name);
            platform::DevSetAttributes(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!platform::DevDeleteFile(file.c_str())) {
                const DWORD error = GetLastError();
                if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) continue;
            }
        }
        drop[i] = true;
        total -= entry.size;
    }
    if (std::none_of(drop.begin(), drop.end(), [](bool d) { return d; })) return true;
    return RemoveWhere(drop);
}

} // namespace shell
