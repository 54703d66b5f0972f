// The archive's sorted table of entries: binary-search lookups, subtree ranges, the folders that
// have no record of their own, and the entries' ids.
//
// New entries wait in a short sorted list of their own and join the table in one merge when the
// list is full or when anything asks for an index: adding n entries in any order costs about
// n * sqrt(n) moves, not n * n. Lookups that need no index (FindEntry) search both.
#pragma once

#include "archive/ZipEntry.h"
#include "archive/ZipStatus.h"

#include <functional>
#include <vector>

namespace zip {

enum class Lookup {
    FileOrFolder, // the name as given, then as a folder
    FolderOnly,   // the name as a folder
    SubtreeEnd,   // the first index after the folder's subtree (never fails)
};

class EntryTable {
  public:
    size_t Size() const {
        Settle();
        return m_entries.size();
    }
    ZipEntry& At(size_t index) {
        Settle();
        return *m_entries[index];
    }
    const ZipEntry& At(size_t index) const {
        Settle();
        return *m_entries[index];
    }
    // Changes whenever entries come, go or change their names; find handles compare it.
    uint64_t Generation() const { return m_generation; }

    // Drops every entry; ids and generations go on from where they were.
    void Clear();
    // Back to an empty table whose ids start again at 1 (a new mount).
    void Reset();
    // Takes over `previous`'s entries and counters, leaving it with none of its entries.
    void Swap(EntryTable& previous);
    void Reserve(size_t count) { m_entries.reserve(count); }
    // Makes sure one more entry goes in, and the waiting ones join, without an allocation (growing
    // geometrically).
    void ReserveOneMore();
    // Appends without keeping the order or giving an id (reading the directory); Sort() and
    // InheritIds() follow.
    void Append(EntryPtr entry);
    void Sort();
    // Inserts in the name order (after entries of the same name) and gives the entry an id when it
    // has none.
    void Insert(EntryPtr entry);
    // A table read again gives each entry the id its name had in `previous` (sorted too), and a new
    // id to every entry that has none: ids stay what they were for as long as the archive is mounted.
    // `unchanged` says the file is the one `previous` was read from (a discarded update): names that
    // entries of `previous` had before they were renamed or removed then come first. Counters go on
    // from `previous`'s.
    void InheritIds(const EntryTable& previous, bool unchanged);
    EntryPtr Remove(size_t index);
    // Remembers the entry's present name and id before it is removed or renamed (see InheritIds).
    void RememberName(const ZipEntry& entry);
    void Touch() { ++m_generation; }

    // kOk with the index; kErrFileNotFound when nothing matches; ZIP_E_EMPTY_NAME for "".
    // One trailing backslash of `path` is ignored.
    Status Find(std::wstring_view path, Lookup mode, size_t* index) const;
    // The entry Find would find (FileOrFolder or FolderOnly), or null; waiting entries stay waiting.
    const ZipEntry* FindEntry(std::wstring_view path, Lookup mode) const;
    // First index not below `key` in the table's order.
    size_t LowerBound(std::wstring_view key) const;
    // First index after `key` in the table's order.
    size_t UpperBound(std::wstring_view key) const;
    // The index after the subtree of the folder at `index` (the folder itself excluded).
    size_t SubtreeEnd(size_t index) const;

    // The entry at `index` is a folder with entries below it: it needs no record of its own.
    bool HasChildren(size_t index) const;
    // Entries that get a record when the archive is written: all but folders with children.
    size_t RecordCount() const;

    // Inserts a folder entry (state 0x11) for every folder level that has none. ZIP_E_STRUCTURE
    // when that takes more than `limit` folders; the table is unchanged on any failure.
    Status SynthesizeFolders(uint32_t dosTime, size_t limit);
    // Removes the entries `drop` selects, keeping the order of the others.
    void RemoveWhere(const std::function<bool(const ZipEntry&)>& drop);

  private:
    uint32_t NextId();
    // Merges the waiting entries into the table.
    void Settle() const {
        if (!m_waiting.empty()) Merge();
    }
    void Merge() const;
    static size_t LowerBoundIn(const std::vector<EntryPtr>& entries, std::wstring_view key);
    static size_t UpperBoundIn(const std::vector<EntryPtr>& entries, std::wstring_view key);
    static const ZipEntry* ExactIn(const std::vector<EntryPtr>& entries, std::wstring_view key);

    struct FormerName {
        std::wstring name;
        uint32_t id;
    };

    // Both change in a merge only, which keeps what the table holds: const lookups may merge.
    mutable std::vector<EntryPtr> m_entries;
    mutable std::vector<EntryPtr> m_waiting; // sorted; not yet in m_entries
    std::vector<FormerName> m_formerNames; // since the table was read
    uint64_t m_generation = 0;
    uint32_t m_nextId = 1;
};

} // namespace zip
