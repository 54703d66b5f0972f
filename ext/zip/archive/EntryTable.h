// The archive's sorted table of entries: binary-search lookups, subtree ranges, the folders that
// have no record of their own, and the folder ids.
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
    size_t Size() const { return m_entries.size(); }
    ZipEntry& At(size_t index) { return *m_entries[index]; }
    const ZipEntry& At(size_t index) const { return *m_entries[index]; }
    // Changes whenever entries come, go or change their names; find handles compare it.
    uint64_t Generation() const { return m_generation; }

    void Clear();
    void Reserve(size_t count) { m_entries.reserve(count); }
    // Appends without keeping the order (reading the directory); Sort() follows.
    void Append(EntryPtr entry);
    void Sort();
    // Inserts at the sorted position and returns it.
    size_t Insert(EntryPtr entry);
    EntryPtr Remove(size_t index);
    void Touch() {
        ++m_generation;
        m_idsValid = false;
    }

    // kOk with the index; kErrFileNotFound when nothing matches; ZIP_E_EMPTY_NAME for "".
    // One trailing backslash of `path` is ignored.
    Status Find(std::wstring_view path, Lookup mode, size_t* index) const;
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
    // Folder ids, recomputed when the table changed since the last call.
    void EnsureFolderIds();

  private:
    std::vector<EntryPtr> m_entries;
    uint64_t m_generation = 0;
    bool m_idsValid = false;
};

} // namespace zip
