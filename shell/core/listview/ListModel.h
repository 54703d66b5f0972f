// The data side of the list view: the items of one folder of any namespace in a DynPidlArray, the
// visible vector (all items, or the matches of the filter with their matched parts), sorting by a
// display-name kind, totals, and the index labels of the skinned bar's strips. No window: the view
// drives it and tests run it over the fake namespace.
//
// Every change to the items and the visible vector happens under Lock(); the thumbnail loader takes
// it to read an item and to write its image, and decodes without it.
#pragma once

#include "scrollbar/IndexLabelSource.h"
#include "vshell/Folder.h"
#include "vshell/PidlArray.h"

#include <windows.h>

#include <string>
#include <vector>

namespace shell {

// Browse flags beyond the enumeration's own.
constexpr uint32_t kBrowseKeepItems = 0x80000000;     // add to the list instead of clearing it
constexpr uint32_t kBrowseNoSort = 0x08000000;
constexpr uint32_t kBrowseNoRepaint = 0x04000000;
constexpr uint32_t kBrowseKeepDirection = 0x02000000;
constexpr uint32_t kBrowseOwnFlags = kBrowseKeepItems | kBrowseNoSort | kBrowseNoRepaint | kBrowseKeepDirection;

// Holds a list's lock (ListModel::Lock) for a scope; the owning thread may take it again.
class ListLock {
  public:
    explicit ListLock(CRITICAL_SECTION& lock) : m_lock(lock) { EnterCriticalSection(&m_lock); }
    ~ListLock() { LeaveCriticalSection(&m_lock); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

  private:
    CRITICAL_SECTION& m_lock;
};

// The totals record of message 4305.
struct ListTotals {
    uint32_t folders = 0;
    uint32_t files = 0;
    uint64_t bytes = 0;
};

class ListModel final : public IndexLabelSource {
  public:
    ListModel();
    ~ListModel();
    ListModel(const ListModel&) = delete;
    ListModel& operator=(const ListModel&) = delete;

    // Lists `folder` (any namespace's folder item) with the enumeration `flags`, `filter` and
    // `userData`, sorted by `sortKind` (-1 keeps the current one). The number of items, 0 on failure
    // (the list is then empty).
    int Browse(PIDL folder, uint32_t flags, int sortKind, const void* filter, void* userData, HWND owner);
    // Empties the list and lets the folder go.
    void Clear();
    // The folder's absolute copy, or null.
    PIDL Folder() const { return m_folder; }

    int Count() const { return static_cast<int>(m_visible.size()); }
    PIDL Item(int index) const;
    int FullCount() const;
    // Item `index` of all the items, the ones the filter hides included (null outside).
    PIDL FullItem(int index) const;
    bool IsFolder(int index) const;
    bool IsParentEntry(int index) const;

    // ---- Sorting
    int SortKind() const { return m_sortKind; }
    bool Ascending() const { return m_ascending; }
    // Sorts by `kind`: a new kind starts ascending unless `keepDirection`; the same kind again turns
    // the direction round unless `keepDirection`; `forceAscending` wins over both. An active filter
    // is dropped first. Folders and ".." stay first either way.
    void SortBy(int kind, bool keepDirection, bool forceAscending = false);
    // Message 4296: the kind (1..254) in the low byte, kSortFoldersFirst forcing ascending; a
    // non-zero `keepDirection` keeps the direction on a new kind. False for a kind out of range.
    bool SetSort(uint32_t request, bool keepDirection);

    // ---- The filter
    // Shows the items whose name matches `text` (null or empty: every item). The new count.
    int SetFilter(const wchar_t* text);
    const std::wstring& Filter() const { return m_filterText; }
    // The matched part of the name of visible item `index` (length 0 without a filter).
    void MatchOf(int index, int* start, int* length) const;

    // ---- Changes
    // Message 4299: a copy of `item` joins the list (its view state cleared); the copy or null.
    PIDL AddCopy(PIDL item);
    // The visible item `index` leaves the list (and the full array's vector).
    bool Remove(int index);
    // Message 4304: renames visible item `index` through the array; its image is resolved again.
    bool Rename(int index, const wchar_t* name);
    // LVM_FINDITEMW: the first visible item whose name equals `name` ignoring case, or -1.
    int FindName(const wchar_t* name) const;

    // Message 4305: totals of every item and of `selected` (visible indexes), ".." left out.
    void Totals(const std::vector<int>& selected, ListTotals* all, ListTotals* chosen) const;

    // ---- The skinned bar's questions
    uint32_t LabelType() override;
    const void* Label(int index, uint32_t type) override;
    bool Range(uint32_t type, int* first, int* last) override;
    // A position query (kNotifyPositionQuery): the item for a percentage of the scrollable rows
    // (with its label in `values`), or the first item whose label reaches the value in `values`.
    int AnswerPositionQuery(int32_t values[2], uint32_t request, int columnsPerRow, int rows, int visibleRows);

    CRITICAL_SECTION& Lock() { return m_lock; }

  private:
    void ShowAll();
    std::wstring NameOf(PIDL item) const;
    uint32_t SizeLabel(PIDL item) const;

    CRITICAL_SECTION m_lock;
    DynPidlArray* m_array = nullptr;
    PIDL m_folder = nullptr;
    std::vector<PIDL> m_visible;
    std::vector<std::pair<int, int>> m_matches; // per visible item while filtered
    std::wstring m_filterText;
    int m_sortKind = static_cast<int>(kShowFileName);
    bool m_ascending = true;
    bool m_detailsOnly = false;
    // Label() answers point here until the next call.
    std::wstring m_labelText;
    uint32_t m_labelSize = 0;
    FILETIME m_labelTime{};
};

} // namespace shell
