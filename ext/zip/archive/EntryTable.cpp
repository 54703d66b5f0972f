// Lookups are binary searches on the name order; folder levels and inherited ids are linear passes.
#include "archive/EntryTable.h"

#include <algorithm>

namespace zip {
namespace {

bool Less(const EntryPtr& a, const EntryPtr& b) {
    return CompareNames(a->name, b->name) < 0;
}

} // namespace

void EntryTable::Clear() {
    m_entries.clear();
    m_waiting.clear();
    m_formerNames.clear();
    Touch();
}

void EntryTable::Reset() {
    Clear();
    m_nextId = 1;
}

void EntryTable::Swap(EntryTable& previous) {
    Settle();
    previous.Settle();
    m_entries.swap(previous.m_entries);
    m_formerNames.swap(previous.m_formerNames);
    std::swap(m_nextId, previous.m_nextId);
    // Both tables changed: a find handle of either must notice.
    m_generation = previous.m_generation = std::max(m_generation, previous.m_generation) + 1;
}

uint32_t EntryTable::NextId() {
    // 0 means "none yet"; the counter would need four billion entries in one mount to come back.
    if (m_nextId == 0) m_nextId = 1;
    return m_nextId++;
}

void EntryTable::RememberName(const ZipEntry& entry) {
    if (entry.id != 0) m_formerNames.push_back(FormerName{entry.name, entry.id});
}

void EntryTable::InheritIds(const EntryTable& previous, bool unchanged) {
    if (previous.m_nextId > m_nextId) m_nextId = previous.m_nextId;
    if (previous.m_generation >= m_generation) m_generation = previous.m_generation + 1;
    std::vector<FormerName> former;
    if (unchanged) {
        former = previous.m_formerNames;
        // The earliest name an id had is the one in the file.
        std::stable_sort(former.begin(), former.end(), [](const FormerName& a, const FormerName& b) {
            return CompareNames(a.name, b.name) < 0;
        });
    }
    size_t j = 0;
    Settle();
    for (EntryPtr& entry : m_entries) {
        const auto at = std::lower_bound(former.begin(), former.end(), entry->name,
                                         [](const FormerName& a, const std::wstring& name) {
                                             return CompareNames(a.name, name) < 0;
                                         });
        if (at != former.end() && CompareNames(at->name, entry->name) == 0) {
            entry->id = at->id;
            continue;
        }
        while (j < previous.Size() && CompareNames(previous.At(j).name, entry->name) < 0)
            ++j;
        if (j < previous.Size() && CompareNames(previous.At(j).name, entry->name) == 0)
            entry->id = previous.At(j).id;
        if (entry->id == 0) entry->id = NextId();
    }
}

void EntryTable::Append(EntryPtr entry) {
    Settle();
    m_entries.push_back(std::move(entry));
    Touch();
}

void EntryTable::Sort() {
    Settle();
    // Stable, so that entries of equal names keep the order of the directory.
    std::stable_sort(m_entries.begin(), m_entries.end(), Less);
    Touch();
}

size_t EntryTable::LowerBoundIn(const std::vector<EntryPtr>& entries, std::wstring_view key) {
    size_t low = 0, high = entries.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (CompareNames(entries[middle]->name, key) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

size_t EntryTable::UpperBoundIn(const std::vector<EntryPtr>& entries, std::wstring_view key) {
    size_t low = 0, high = entries.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (CompareNames(entries[middle]->name, key) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

const ZipEntry* EntryTable::ExactIn(const std::vector<EntryPtr>& entries, std::wstring_view key) {
    const size_t at = LowerBoundIn(entries, key);
    return at < entries.size() && CompareNames(entries[at]->name, key) == 0 ? entries[at].get() : nullptr;
}

size_t EntryTable::LowerBound(std::wstring_view key) const {
    Settle();
    return LowerBoundIn(m_entries, key);
}

size_t EntryTable::UpperBound(std::wstring_view key) const {
    Settle();
    return UpperBoundIn(m_entries, key);
}

void EntryTable::ReserveOneMore() {
    if (m_waiting.size() == m_waiting.capacity()) m_waiting.reserve(m_waiting.size() * 2 + 16);
    const size_t merged = m_entries.size() + m_waiting.size() + 1;
    if (merged > m_entries.capacity()) m_entries.reserve(merged * 2 + 16);
}

void EntryTable::Merge() const {
    // From the back, so that each entry moves once; a waiting entry goes after entries of the same
    // name, as Insert promises. The room was reserved: nothing here allocates or fails.
    size_t kept = m_entries.size(), waiting = m_waiting.size();
    m_entries.resize(kept + waiting);
    for (size_t out = kept + waiting; waiting > 0;) {
        if (kept > 0 && CompareNames(m_entries[kept - 1]->name, m_waiting[waiting - 1]->name) > 0)
            m_entries[--out] = std::move(m_entries[--kept]);
        else
            m_entries[--out] = std::move(m_waiting[--waiting]);
    }
    m_waiting.clear();
}

void EntryTable::Insert(EntryPtr entry) {
    // After any entries of the same name, as a stable sort would place it.
    if (entry->id == 0) entry->id = NextId();
    const size_t at = UpperBoundIn(m_waiting, entry->name);
    m_waiting.insert(m_waiting.begin() + static_cast<ptrdiff_t>(at), std::move(entry));
    Touch();
    // The waiting list stays near the square root of the table: inserting into it and merging it
    // then cost about the same.
    size_t limit = 64;
    while (limit * limit < m_entries.size())
        limit *= 2;
    if (m_waiting.size() >= limit) Merge();
}

EntryPtr EntryTable::Remove(size_t index) {
    Settle();
    EntryPtr entry = std::move(m_entries[index]);
    m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(index));
    Touch();
    return entry;
}

const ZipEntry* EntryTable::FindEntry(std::wstring_view path, Lookup mode) const {
    if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
    if (path.empty() || mode == Lookup::SubtreeEnd) return nullptr;
    std::wstring key(path);
    if (mode == Lookup::FileOrFolder) {
        if (const ZipEntry* found = ExactIn(m_entries, key)) return found;
        if (const ZipEntry* found = ExactIn(m_waiting, key)) return found;
    }
    key += L'\\';
    if (const ZipEntry* found = ExactIn(m_entries, key)) return found;
    return ExactIn(m_waiting, key);
}

Status EntryTable::Find(std::wstring_view path, Lookup mode, size_t* index) const {
    if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
    if (path.empty()) return ZIP_E_EMPTY_NAME;
    // A miss needs no index: the waiting entries are only merged for a hit.
    if (mode != Lookup::SubtreeEnd && !m_waiting.empty() && !FindEntry(path, mode)) return kErrFileNotFound;
    Settle();
    std::wstring key(path);
    if (mode == Lookup::SubtreeEnd) {
        key += L']';
        *index = LowerBound(key);
        return kOk;
    }
    if (mode == Lookup::FileOrFolder) {
        const size_t at = LowerBound(key);
        if (at < m_entries.size() && CompareNames(m_entries[at]->name, key) == 0) {
            *index = at;
            return kOk;
        }
    }
    key += L'\\';
    const size_t at = LowerBound(key);
    if (at < m_entries.size() && CompareNames(m_entries[at]->name, key) == 0) {
        *index = at;
        return kOk;
    }
    return kErrFileNotFound;
}

size_t EntryTable::SubtreeEnd(size_t index) const {
    Settle();
    const std::wstring& name = m_entries[index]->name;
    if (name.empty() || name.back() != L'\\') return index + 1;
    std::wstring key(name);
    key.back() = L']';
    return LowerBound(key);
}

bool EntryTable::HasChildren(size_t index) const {
    Settle();
    const ZipEntry& entry = *m_entries[index];
    if (!entry.IsFolder() || index + 1 >= m_entries.size()) return false;
    const std::wstring& next = m_entries[index + 1]->name;
    return next.size() > entry.name.size() && HasPrefix(next, entry.name);
}

size_t EntryTable::RecordCount() const {
    Settle();
    size_t records = 0;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (!HasChildren(i)) ++records;
    return records;
}

Status EntryTable::SynthesizeFolders(uint32_t dosTime, size_t limit) {
    Settle();
    // Every folder is made before any entry moves: an allocation that fails leaves the table as it
    // was. `missing[k]` goes in front of the entry at `before[k]`.
    std::vector<EntryPtr> missing;
    std::vector<size_t> before;
    std::wstring_view previous;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const std::wstring& name = m_entries[i]->name;
        // Every proper folder level of the name; a level is present when the previous entry is it
        // or lies below it (then the level was made sure of when that entry was passed).
        for (size_t slash = name.find(L'\\'); slash != std::wstring::npos && slash + 1 < name.size();
             slash = name.find(L'\\', slash + 1)) {
            const std::wstring_view level(name.data(), slash + 1);
            if (HasPrefix(previous, level)) continue;
            if (missing.size() >= limit) return ZIP_E_STRUCTURE;
            auto folder = std::make_unique<ZipEntry>();
            folder->name.assign(level);
            folder->depth = static_cast<int8_t>(NameDepth(level));
            folder->state = kStateFolder | kStateSynthesized;
            folder->localOffset = kNoLocalHeader;
            folder->dosTime = dosTime;
            missing.push_back(std::move(folder));
            before.push_back(i);
            previous = missing.back()->name;
        }
        previous = name;
    }
    if (missing.empty()) return kOk;
    std::vector<EntryPtr> result;
    result.reserve(m_entries.size() + missing.size());
    // Only moves from here on: nothing can fail.
    size_t next = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        for (; next < missing.size() && before[next] == i; ++next)
            result.push_back(std::move(missing[next]));
        result.push_back(std::move(m_entries[i]));
    }
    m_entries.swap(result);
    Touch();
    return kOk;
}

void EntryTable::RemoveWhere(const std::function<bool(const ZipEntry&)>& drop) {
    Settle();
    const auto end = std::remove_if(m_entries.begin(), m_entries.end(),
                                    [&](const EntryPtr& entry) { return drop(*entry); });
    if (end == m_entries.end()) return;
    m_entries.erase(end, m_entries.end());
    Touch();
}

} // namespace zip
