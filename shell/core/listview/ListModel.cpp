// The list view's items.
#include "ListModel.h"

#include "FileItems.h"
#include "NameFilter.h"
#include "scrollbar/BarProtocol.h"
#include "vshell/Exports.h"

#include <algorithm>
#include <string.h>
#include <wctype.h>

namespace shell {

namespace {

// Archives and the parent entry count as folders here, and this drives IsFolder, Range and Totals.
bool IsFolderItem(PIDL item) {
    return (item->attributes & (FILE_ATTRIBUTE_DIRECTORY | kItemArchive)) != 0 ||
           (item->attributes & kItemParentEntry) != 0;
}

int CompareFileTimes(const FILETIME& a, const FILETIME& b) {
    return CompareFileTime(&a, &b);
}

} // namespace

ListModel::ListModel() { InitializeCriticalSection(&m_lock); }

// Clear frees the folder copy under the lock, before the array is released and the lock deleted.
ListModel::~ListModel() {
    Clear();
    if (m_array) m_array->Release();
    DeleteCriticalSection(&m_lock);
}

// The array object is kept and only emptied, so the next Browse reuses it.
void ListModel::Clear() {
    ListLock lock(m_lock);
    m_visible.clear();
    m_matches.clear();
    m_filterText.clear();
    if (m_array) m_array->Clear();
    FreeItem(m_folder);
    m_folder = nullptr;
    m_detailsOnly = false;
}

// Indexes refer to the visible list, which may be filtered. An out-of-range index yields nullptr.
PIDL ListModel::Item(int index) const {
    return index >= 0 && index < Count() ? m_visible[static_cast<size_t>(index)] : nullptr;
}

// FullCount and FullItem read the underlying array and ignore any filter or added copies.
int ListModel::FullCount() const { return m_array ? VectorOf(m_array)->count : 0; }

PIDL ListModel::FullItem(int index) const {
    return index >= 0 && index < FullCount() ? VectorOf(m_array)->items[index] : nullptr;
}

bool ListModel::IsFolder(int index) const {
    PIDL item = Item(index);
    return item && IsFolderItem(item);
}

bool ListModel::IsParentEntry(int index) const {
    PIDL item = Item(index);
    return item && (item->attributes & kItemParentEntry) != 0;
}

// Rebuilds the visible list in the array's current order and drops the filter and its matches. The
// callers here hold m_lock when they call it.
void ListModel::ShowAll() {
    m_visible.clear();
    m_matches.clear();
    m_filterText.clear();
    if (!m_array) return;
    const PidlVector* vector = VectorOf(m_array);
    m_visible.assign(vector->items, vector->items + vector->count);
}

int ListModel::Browse(PIDL folder, uint32_t flags, int sortKind, const void* filter, void* userData, HWND owner) {
    // The copy comes first: the folder may be one of the items that clearing the list frees.
    PIDL copy = nullptr;
    // If MakeAbsolute fails or gives null, there is no copy. Browse then returns 0, after clearing
    // unless kBrowseKeepItems is set.
    if (folder && folder->handler && (folder->handler->MakeAbsolute(folder, &copy) != 0 || !copy)) copy = nullptr;
    if (!(flags & kBrowseKeepItems)) Clear();
    if (!copy) return 0;
    if (!m_array) m_array = VShellCreateDynPidlArray(kDefaultPoolBlock, nullptr);
    if (!m_array) {
        FreeItem(copy);
        return 0;
    }
    ShellFolder* shellFolder = nullptr;
    if (copy->handler->CreateFolder(owner, &shellFolder) != 0 || !shellFolder) {
        FreeItem(copy);
        return 0;
    }
    {
        ListLock lock(m_lock);
        FreeItem(m_folder);
        m_folder = copy;
        m_detailsOnly = (copy->kind & kKindDetailsOnly) != 0;
        const PIDL items[1] = {copy};
        // The model's own flags are stripped before they reach the handler. The enumeration fills
        // m_array itself; the loop only drains Next and resets each item's viewState.
        if (shellFolder->BeginEnum(flags & ~kBrowseOwnFlags, 1, items, m_array, filter, userData) == 0) {
            PIDL item = nullptr;
            while (shellFolder->Next(&item) >= 0) {
                if (item) item->viewState = 0;
            }
            shellFolder->EndEnum();
        }
        shellFolder->Release();
        // After a browse, the whole array is shown with no filter.
        ShowAll();
    }
    if (Count() > 0 && !(flags & kBrowseNoSort))
        SortBy(sortKind >= 0 ? sortKind : m_sortKind, true, !(flags & kBrowseKeepDirection) && sortKind >= 0);
    return Count();
}

void ListModel::SortBy(int kind, bool keepDirection, bool forceAscending) {
    ListLock lock(m_lock);
    // Only the low byte is the kind. Kinds 0 and 255 return without changing the stored kind or
    // direction.
    kind &= 0xFF;
    if (kind < 1 || kind > 254) return;
    // Direction rules: forcing sets ascending; the same kind again flips unless keepDirection is
    // set; a new kind resets to ascending unless keepDirection is set.
    if (forceAscending) {
        m_ascending = true;
    } else if (kind == m_sortKind) {
        if (!keepDirection) m_ascending = !m_ascending;
    } else if (!keepDirection) {
        m_ascending = true;
    }
    m_sortKind = kind;
    if (!m_array) return;
    // The full list is sorted and shown: a filter does not survive a new order.
    if (m_ascending) {
        // Ascending order adds kSortFoldersFirst to the column request, while descending order
        // passes the bare kind with -1.
        m_array->SortByColumn(static_cast<uint32_t>(kind) | kSortFoldersFirst, 1);
    } else {
        m_array->SortByColumn(static_cast<uint32_t>(kind), -1);
    }
    ShowAll();
}

bool ListModel::SetSort(uint32_t request, bool keepDirection) {
    const int kind = static_cast<int>(request & 0xFF);
    if (kind < 1 || kind > 254) return false;
    // kSortFoldersFirst in the request is not passed on as a flag; here it forces ascending order.
    const bool force = (request & kSortFoldersFirst) != 0;
    // The same kind again turns round; a new kind keeps the direction only when asked.
    SortBy(kind, kind == m_sortKind ? false : keepDirection, force);
    return true;
}

std::wstring ListModel::NameOf(PIDL item) const {
    wchar_t name[MAX_PATH + 1];
    // The returned pointer is used, not the buffer. A null answer gives an empty name.
    const wchar_t* text = item->handler->GetDisplayName(item, kShowFileName, name, MAX_PATH + 1);
    return text ? std::wstring(text) : std::wstring();
}

int ListModel::SetFilter(const wchar_t* text) {
    ListLock lock(m_lock);
    // Each filter starts from the full list, so new text replaces the previous filter rather than
    // narrowing it. Null or empty text leaves everything shown.
    ShowAll();
    if (!text || !*text) return Count();
    m_filterText = text;
    std::vector<PIDL> shown;
    std::vector<std::pair<int, int>> matches;
    shown.reserve(m_visible.size());
    matches.reserve(m_visible.size());
    wchar_t buffer[MAX_PATH + 1];
    for (PIDL item : m_visible) {
        // The parent entry is never shown under a filter.
        if (item->attributes & kItemParentEntry) continue;
        // The name straight from the handler's answer: no copy per item, this runs per keystroke.
        const wchar_t* name = item->handler->GetDisplayName(item, kShowFileName, buffer, MAX_PATH + 1);
        NameMatch match;
        // m_visible and m_matches stay parallel: each shown item has one (start, length) pair for
        // its highlight.
        if (!name || !MatchName(m_filterText, name, &match)) continue;
        shown.push_back(item);
        matches.emplace_back(match.start, match.length);
    }
    // The new lists are swapped in only after the loop, so m_visible is not changed while it is
    // being walked.
    m_visible.swap(shown);
    m_matches.swap(matches);
    return Count();
}

void ListModel::MatchOf(int index, int* start, int* length) const {
    *start = *length = 0;
    // An unfiltered list has no matches, so every index gives start 0 and length 0.
    if (index < 0 || index >= static_cast<int>(m_matches.size())) return;
    *start = m_matches[static_cast<size_t>(index)].first;
    *length = m_matches[static_cast<size_t>(index)].second;
}

PIDL ListModel::AddCopy(PIDL item) {
    // A null item, or one whose cb is smaller than the header, is rejected.
    if (!item || item->cb < sizeof(ItemHeader)) return nullptr;
    ListLock lock(m_lock);
    if (!m_array) m_array = VShellCreateDynPidlArray(kDefaultPoolBlock, nullptr);
    if (!m_array) return nullptr;
    auto* copy = static_cast<PIDL>(m_array->AllocItem(item->cb));
    if (!copy) return nullptr;
    memcpy(copy, item, item->cb);
    copy->viewState = 0;
    // The copy goes at the end of the visible list, outside the current sort order.
    m_visible.push_back(copy);
    // While a filter is active, an empty highlight is added so that m_matches stays the same
    // length as m_visible.
    if (!m_matches.empty() || !m_filterText.empty()) m_matches.emplace_back(0, 0);
    return copy;
}

bool ListModel::Remove(int index) {
    ListLock lock(m_lock);
    PIDL item = Item(index);
    if (!item) return false;
    m_visible.erase(m_visible.begin() + index);
    // m_matches is empty when unfiltered, so it is only trimmed when it reaches this index.
    if (index < static_cast<int>(m_matches.size())) m_matches.erase(m_matches.begin() + index);
    // The pointer is also taken out of the array's vector by shifting later pointers down. The
    // item's memory is not freed here.
    PidlVector* vector = VectorOf(m_array);
    PIDL* end = vector->items + vector->count;
    PIDL* at = std::find(vector->items, end, item);
    if (at != end) {
        // With count 5 and the item at slot 1, the pointers in slots 2 to 4 move to slots 1 to 3
        // and count becomes 4.
        memmove(at, at + 1, static_cast<size_t>(end - at - 1) * sizeof(PIDL));
        --vector->count;
    }
    return true;
}

bool ListModel::Rename(int index, const wchar_t* name) {
    ListLock lock(m_lock);
    PIDL item = Item(index);
    if (!item || !name || !*name) return false;
    PidlVector* vector = VectorOf(m_array);
    PIDL* at = std::find(vector->items, vector->items + vector->count, item);
    if (at == vector->items + vector->count) return false;
    // RenameItem takes the index in the full array, which is why the pointer is searched for
    // first. The visible slot then takes the returned pointer.
    PIDL renamed = m_array->RenameItem(static_cast<int>(at - vector->items), name);
    if (!renamed) return false;
    renamed->icon = -1;
    m_visible[static_cast<size_t>(index)] = renamed;
    return true;
}

// A case-insensitive linear search over the visible items that returns the first match.
int ListModel::FindName(const wchar_t* name) const {
    if (!name) return -1;
    for (int i = 0; i < Count(); ++i)
        if (_wcsicmp(NameOf(m_visible[static_cast<size_t>(i)]).c_str(), name) == 0) return i;
    return -1;
}

void ListModel::Totals(const std::vector<int>& selected, ListTotals* all, ListTotals* chosen) const {
    // The parent entry and null items, such as out-of-range selected indexes, add nothing.
    auto add = [](PIDL item, ListTotals* totals) {
        if (!item || (item->attributes & kItemParentEntry)) return;
        if (IsFolderItem(item)) {
            ++totals->folders;
        } else {
            ++totals->files;
            totals->bytes += ItemSize(item); // 64-bit: a file of 5 GB counts as 5 GB
        }
    };
    if (all) {
        *all = {};
        for (PIDL item : m_visible) add(item, all);
    }
    if (chosen) {
        *chosen = {};
        for (int index : selected) add(Item(index), chosen);
    }
}

// ---- The skinned bar's questions

uint32_t ListModel::LabelType() {
    uint32_t type = kLabelLetters;
    switch (m_sortKind) {
    case kShowSize:
    case kShowSizePointer:
    case kShowExactSize:
        type = kLabelSize;
        break;
    case kShowDateTime:
    case kShowDate:
    case kShowTimePointer:
        type = kLabelDate;
        break;
    default:
        break;
    }
    // Folders marked details-only get no labels whatever the sort kind, but the descending bit is
    // still added.
    if (m_detailsOnly) type = kLabelNone;
    return type | (m_ascending ? 0 : kLabelDescending);
}

const void* ListModel::Label(int index, uint32_t type) {
    PIDL item = Item(index);
    if (!item) return nullptr;
    switch (type & 0xFF) {
    case kLabelDate: {
        const auto* time = reinterpret_cast<const FILETIME*>(item->handler->GetDisplayName(item, kShowTimePointer, nullptr, 0));
        // A null time answer gives a zero FILETIME. The returned pointer addresses a member that
        // the next Label call overwrites.
        m_labelTime = time ? *time : FILETIME{};
        return &m_labelTime;
    }
    case kLabelSize:
        m_labelSize = SizeLabel(item);
        return &m_labelSize;
    default: {
        // Both extension sort kinds are labelled by kShowExtensionAlt; any other kind asks the
        // handler for the text of the sort column.
        const bool byType = m_sortKind == static_cast<int>(kShowExtension) || m_sortKind == static_cast<int>(kShowExtensionAlt);
        wchar_t text[MAX_PATH + 1];
        const wchar_t* name = item->handler->GetDisplayName(
            item, byType ? kShowExtensionAlt : static_cast<uint32_t>(m_sortKind), text, MAX_PATH + 1);
        m_labelText = name ? name : L"";
        return m_labelText.c_str();
    }
    }
}

uint32_t ListModel::SizeLabel(PIDL item) const {
    const uint64_t size = ItemSize(item);
    // Sizes above 4 GB clamp to 0xFFFFFFFF, so a 5 GB file gets the largest 32-bit label.
    return size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
}

bool ListModel::Range(uint32_t, int* first, int* last) {
    const int count = Count();
    int folders = 0;
    while (folders < count && IsFolderItem(m_visible[static_cast<size_t>(folders)])) ++folders;
    // The files after the folders at the head; the folders when they are most of the list.
    if (folders * 2 > count) {
        *first = IsParentEntry(0) ? 1 : 0;
        *last = folders - 1;
    } else {
        *first = folders;
        *last = count - 1;
    }
    // True only when the range holds at least two items.
    return *last - *first >= 1;
}

int ListModel::AnswerPositionQuery(int32_t values[2], uint32_t request, int columnsPerRow, int rows, int visibleRows) {
    const uint32_t type = request & 0xFF & (kLabelLetters | kLabelDate | kLabelSize);
    const int count = Count();
    if (count == 0) return -1;
    if (request & kRegionPercent) {
        // Percent mode maps values[1] onto the scrollable span. With 4 columns per row, 50 rows
        // and 10 visible rows, the span is 160, so 25 percent gives index 40, clamped to count -
        // 1.
        const int64_t scrollable = static_cast<int64_t>(std::max(columnsPerRow, 1)) * (rows - visibleRows);
        if (scrollable <= 0) return -1;
        const int index = std::clamp<int>(static_cast<int>(values[1] * 0.01 * static_cast<double>(scrollable)), 0, count - 1);
        PIDL item = Item(index);
        if (type == kLabelDate) {
            const auto* time = reinterpret_cast<const FILETIME*>(item->handler->GetDisplayName(item, kShowTimePointer, nullptr, 0));
            // The chosen item's label is written back into values, either the time in two halves
            // or the clamped size.
            values[0] = time ? static_cast<int32_t>(time->dwLowDateTime) : 0;
            values[1] = time ? static_cast<int32_t>(time->dwHighDateTime) : 0;
        } else if (type == kLabelSize) {
            values[0] = static_cast<int32_t>(SizeLabel(item));
        }
        return index;
    }
    int first = 0, last = 0;
    // The result of Range is ignored, so even a one-item range is searched.
    Range(type, &first, &last);
    const bool descending = (request & kLabelDescending) != 0;
    for (int index = first; index <= last; ++index) {
        PIDL item = Item(index);
        int order = 0;
        if (type == kLabelDate) {
            const FILETIME wanted{static_cast<DWORD>(values[0]), static_cast<DWORD>(values[1])};
            order = CompareFileTimes(*static_cast<const FILETIME*>(Label(index, kLabelDate)), wanted);
        } else if (type == kLabelSize) {
            const uint32_t size = SizeLabel(item), wanted = static_cast<uint32_t>(values[0]);
            order = size < wanted ? -1 : size > wanted ? 1 : 0;
        } else {
            const auto* name = static_cast<const wchar_t*>(Label(index, kLabelLetters));
            // Letters are compared in upper case, and an empty name compares as 0.
            const wchar_t letter = static_cast<wchar_t>(towupper(name && *name ? name[0] : 0));
            const wchar_t wanted = static_cast<wchar_t>(towupper(static_cast<wchar_t>(values[0])));
            order = letter < wanted ? -1 : letter > wanted ? 1 : 0;
        }
        // Returns the first item at or past the wanted value in the sort direction; descending
        // order reverses the test.
        if (descending ? order <= 0 : order >= 0) return index;
    }
    // -1 when no item in the range reaches the wanted value.
    return -1;
}

} // namespace shell
