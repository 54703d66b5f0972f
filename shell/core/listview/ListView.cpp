/*
 * Wraps a touch list control around a ListModel and loads thumbnails on a worker thread. Browse,
 * sorting, filtering and edits change the model under its lock and bump m_version; the control
 * then asks for each row through OnGetItem, and ImageOf marks pictures still to come as
 * provisional. RequestLoad posts the current m_generation to the Loader, whose LoaderRun walks the
 * on-screen rows first, decodes outside the lock and keeps a result only if generation and version
 * are unchanged. Items of other namespaces are read on the window thread through the FetchBytes /
 * OnReadItemBytes handshake. Pictures that leave the cache wait in m_graveyard until the window
 * thread frees them.
 */
#include "ListView.h"

#include "MemoryManagerImpl.h"
#include "PrivateHeap.h"
#include "ShellAllocator.h"
#include "list/TouchList.h"
#include "thumbs/ImageFormatRegistry.h"
#include "vshell/Exports.h"
#include "vshell/Folder.h"

#include "device/Device.h"

#include <algorithm>
#include <new>

namespace shell {
namespace {

// Bits of ItemHeader::icon (as unsigned) and of viewState that belong to the view.
constexpr uint16_t kUnresolved = 0xFFFF;
// Set on an item's icon while its picture is still to come. LoaderRun takes only items with this
// bit, and clears it when no picture can be had, so the extension's image stays.
constexpr uint16_t kProvisional = 0x8000;
// Added to the thumbnail marker when a picture arrives during a fling. OnThumbnailReady then skips
// the repaint, and the end of scrolling clears the bit and repaints those rows.
constexpr uint16_t kNotRepainted = 0x4000;
// Compared with icon & 0x3FFF, so the provisional and not-repainted bits above it do not hide it.
// An icon equal to it is drawn from m_thumbnails.
constexpr uint16_t kThumbnailMarker = 8191;
// The part of a resolved icon that is an image index for m_images.
constexpr uint16_t kImageBits = 0x1FFF;
// The viewState bit that holds an item's check mark in check mode. The control's own check state
// is derived from it in OnGetItem.
constexpr uint32_t kChecked = 0x1000000;
// With this bit set, the low 16 bits of viewState hold the cached override image, read back as a
// signed 16-bit value.
constexpr uint32_t kOverrideCached = 0x2000000;
// Cleared together with kOverrideCached whenever the override has to be looked up again (a new
// table, a rename).
constexpr uint32_t kOverrideImage = 0xFFFFFF;
// An extended style bit: when set, a tap is left to the control and is not forwarded as an open.
constexpr DWORD kTapOnlySelects = 0x00200000;
// An extended style bit read into m_fit. It is passed to every Make and MakeFromBytes, and a
// change of it resets the thumbnails.
constexpr DWORD kThumbnailFit = 0x100;

// The thumbnail cache: at most this much before off-screen pictures go, oldest first.
constexpr size_t kCacheLimit = 0x4FFFFF;
// The least amount eviction frees at once, both when the cache is over kCacheLimit and in the
// low-memory callback.
constexpr size_t kEvictBytes = 0x140000;
// In GetTickCount milliseconds: a picture loaded less than 300 ms ago is never evicted.
constexpr DWORD kEvictMinAge = 300;
// Pictures of other namespaces larger than this keep their extension's image.
constexpr uint64_t kMaxPictureBytes = 16u << 20;

// The icon field is signed 16-bit. It is read as unsigned so that kUnresolved (all bits set) and
// the flag bits compare directly.
uint16_t IconOf(PIDL item) { return static_cast<uint16_t>(item->icon); }

// Whether an item of another namespace is read without the network (an archive's entry is; an FTP
// or WebDAV server's file is not).
bool ReadsLocally(PIDL item) {
    const uint16_t type = NamespaceOf(item);
    return type != kKindFtp && type != kKindWebDav;
}

// The archive module asks its owner window this registered message before it shows a password
// dialog. A thumbnail is never worth a password: the view answers "cancelled" (2).
UINT PasswordMessage() {
    // Registered once, on first use. RegisterWindowMessageW gives 0 on failure, and HookMessage
    // guards against that.
    static const UINT message = RegisterWindowMessageW(L"VZipShell.Password");
    return message;
}
constexpr LRESULT kNoPassword = 2;
// Writes the unsigned value back bit for bit, so IconOf returns exactly what was stored.
void SetIcon(PIDL item, uint16_t value) { item->icon = static_cast<int16_t>(value); }

bool IsParent(PIDL item) { return (item->attributes & kItemParentEntry) != 0; }
// Archives show as folders: they get no thumbnail and take the folder or archive path in
// OverrideImage and ImageOf.
bool ShowsAsFolder(PIDL item) { return IsFolderItem(item) || (item->attributes & kItemArchive) != 0; }

// The handler may write into the buffer or return its own string; a null answer becomes an empty
// name.
std::wstring NameOf(PIDL item) {
    wchar_t buffer[MAX_PATH];
    const wchar_t* name = item->handler->GetDisplayName(item, kShowFileName, buffer, MAX_PATH);
    return name ? name : L"";
}

// A picture the control can draw: the surface's own GDI bitmap, or a copy of its pixels.
HBITMAP PictureOf(const BitmapSurface& surface) {
    // A bitmap handle of -1 counts as none. Without a GDI bitmap, a DIB is made from the surface's
    // description and pixels.
    if (surface.bitmap && surface.bitmap != reinterpret_cast<HBITMAP>(-1)) return surface.bitmap;
    if (!surface.description || !surface.pixels) return nullptr;
    HDC screen = GetDC(nullptr);
    // The copy belongs to the thumbnail: FreeThumbnail deletes the picture only when it differs
    // from surface.bitmap.
    HBITMAP copy = CreateDIBitmap(screen, &surface.description->bmiHeader, CBM_INIT, surface.pixels,
                                  surface.description, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return copy;
}

} // namespace

// The background loader: one event per request; a request whose generation is no longer current
// ends at once.
class ListView::Loader final : public common::WorkerThread {
  public:
    explicit Loader(ListView& view) : m_view(view) {}
    ~Loader() override { Close(); }

  protected:
    // The generation posted by RequestLoad. LoaderRun returns at once when it is stale, so older
    // queued events cost nothing.
    int OnEvent(WPARAM generation, LPARAM, LPARAM) override {
        m_view.LoaderRun(static_cast<LONG>(generation));
        return 0;
    }

  private:
    ListView& m_view;
};

// Manual-reset and initially unset. FetchBytes resets it before each request, and OnReadItemBytes
// sets it when the answer is ready.
ListView::ListView() : m_requestDone(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

ListView::~ListView() {
    // Release joins the loader before the event closes, so no FetchBytes is still waiting on the
    // handle.
    Release();
    if (m_requestDone) CloseHandle(m_requestDone);
}

// ---- The interface

PIDL ListView::GetItem(int index) { return m_model.Item(index); }

// Refuses a second window and any window after Destroy, and needs the image lists first. The
// control receives `this` through the create parameters. On failure m_window stays null.
HWND ListView::Make(DWORD style, DWORD exStyle, const RECT& rect, HWND parent, UINT id, HWND after) {
    if (m_window || m_destroyed) return nullptr;
    if (!m_images.Prepare()) return nullptr;
    TouchListCreateParams params{sizeof(params), nullptr, this};
    HWND window = CreateTouchList(style, rect, parent, id, &params);
    if (!window) return nullptr;
    m_window = window;
    m_parent = parent;
    m_id = id;
    // CreateTouchList takes only the style, so the extended style is set afterwards.
    if (exStyle) SetWindowLongW(window, GWL_EXSTYLE, static_cast<LONG>(exStyle));
    // Puts the new window right after `after` in the z order, so a replacement keeps the place of
    // the control it replaces.
    if (after) SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(window, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_images.Small()));
    SendMessageW(window, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(m_images.Large()));
    return window;
}

HWND ListView::Create(DWORD style, const RECT* rect, HWND parent, UINT id) {
    if (!rect) return nullptr;
    return Make(style, 0, *rect, parent, id, nullptr);
}

// Takes the position, styles and id of an existing control. The window rectangle is mapped from
// the screen to the parent's client coordinates as two points. The old control is destroyed only
// once the new one exists; on failure it stays as it was.
HWND ListView::ReplaceControl(HWND existing) {
    if (!existing || !IsWindow(existing)) return nullptr;
    HWND parent = GetParent(existing);
    RECT rect;
    GetWindowRect(existing, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(existing, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(existing, GWL_EXSTYLE));
    const UINT id = static_cast<UINT>(GetDlgCtrlID(existing));
    HWND window = Make(style, exStyle, rect, parent, id, existing);
    if (!window) return nullptr;
    DestroyWindow(existing);
    return window;
}

// A successful LVM_GETCOLUMNW shows that the column exists, so it is set; otherwise it is
// inserted.
BOOL ListView::SetColumn(int index, int kind, const wchar_t* title, int format, int width) {
    // Refused before anything is stored: five columns at most.
    if (index < 0 || index > 4 || !m_window) return FALSE;
    LVCOLUMNW existing{};
    existing.mask = LVCF_WIDTH;
    const bool replace = SendMessageW(m_window, LVM_GETCOLUMNW, index, reinterpret_cast<LPARAM>(&existing)) != 0;
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM | (title ? LVCF_TEXT : 0);
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<wchar_t*>(title);
    column.iSubItem = kind;
    // LVM_INSERTCOLUMNW returns the new index, or -1 on failure, hence the >= 0 test.
    const bool done = replace ? SendMessageW(m_window, LVM_SETCOLUMNW, index, reinterpret_cast<LPARAM>(&column)) != 0
                              : SendMessageW(m_window, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column)) >= 0;
    if (!done) return FALSE;
    // The kind and format are stored only once the control has accepted the column. The sort marks
    // are redone because the new column may hold the current sort kind.
    m_columnKinds[index] = kind;
    m_columnFormats[index] = format;
    SetSortMarks();
    return TRUE;
}

// Returns the model's item count, and 0 with no window. Unless items are kept, the generation bump
// and Cancel stop the loader's walk first, and the old pictures go to the graveyard. The model is
// then refilled under the lock with a version bump, so any result still in flight for an old item
// is thrown away.
int ListView::Browse(PIDL folder, uint32_t flags, int sortKind, const void* filter, void* userData) {
    if (!m_window) return 0;
    // The wait cursor shows during the enumeration; the previous cursor comes back before
    // returning.
    HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (!(flags & kListBrowseKeepItems)) {
        InterlockedIncrement(&m_generation);
        if (m_source) m_source->Cancel();
        ListLock lock(m_model.Lock());
        DropThumbnails();
    }
    int count;
    {
        ListLock lock(m_model.Lock());
        InterlockedIncrement(&m_version);
        count = m_model.Browse(folder, flags, sortKind, filter, userData, m_parent);
    }
    // Called on every browse, after the Cancel above when that ran.
    if (m_source) m_source->ResumeDecoding();
    // The control's filter is reset, then given the new count, then the first row is selected.
    SendMessageW(m_window, kMsgSetFilter, 0, 0);
    SendMessageW(m_window, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0);
    if (count > 0) SelectIndex(0);
    SetSortMarks();
    // The model answers the skinned bar's label and position questions itself.
    SendMessageW(m_window, kMsgSetIndexSource, 0, reinterpret_cast<LPARAM>(static_cast<IndexLabelSource*>(&m_model)));
    if (!(flags & kListBrowseNoRepaint)) {
        InvalidateRect(m_window, nullptr, FALSE);
        UpdateWindow(m_window);
    }
    // Loading starts over the rows now on screen. RequestLoad does nothing unless the thumbnail
    // mode is on.
    RequestLoad();
    SetCursor(cursor);
    return count;
}

// Handles only column clicks from this control. A column without a kind is left unhandled. The
// focused item is taken before sorting so that OnSortChanged can select it again at its new index.
// SortBy with false turns the direction round when the same kind is clicked again.
BOOL ListView::OnNotify(HWND, NMHDR* header, LRESULT* result) {
    if (!header || !m_window || header->hwndFrom != m_window) return FALSE;
    if (static_cast<int>(header->code) != kNotifyColumnClick) return FALSE;
    const auto* record = reinterpret_cast<const NMLISTVIEW*>(header);
    const int column = record->iSubItem;
    if (column < 0 || column > 4 || m_columnKinds[column] <= 0) return FALSE;
    PIDL selected = SelectedItem();
    {
        ListLock lock(m_model.Lock());
        InterlockedIncrement(&m_version);
        m_model.SortBy(m_columnKinds[column], false);
    }
    OnSortChanged(selected);
    if (result) *result = 0;
    return TRUE;
}

// m_destroyed makes Make refuse from now on. Release runs again for the case of no window; on that
// second run it finds its pointers already reset. The object must come from new, as the export
// makes it.
void ListView::Destroy() {
    m_destroyed = true;
    if (m_window && IsWindow(m_window)) DestroyWindow(m_window); // HookDetached releases
    Release();
    delete this;
}

// Order matters. The generation bump and Cancel make a running LoaderRun or FetchBytes give up,
// the reset then waits for the thread, and only after that are the thumbnails dropped and the
// items cleared. This is needed because the loader keeps item pointers between its locked
// sections.
void ListView::Release() {
    InterlockedIncrement(&m_generation);
    if (m_source) m_source->Cancel();
    m_loader.reset(); // joins the thread
    {
        ListLock lock(m_model.Lock());
        InterlockedIncrement(&m_version);
        DropThumbnails();
        m_model.Clear();
    }
    // The graveyard is emptied before the source, the memory manager and the heap are let go.
    FreeGraveyard();
    m_source.reset();
    m_memory.reset();
    if (m_heap) {
        m_heap->Destroy();
        m_heap = nullptr;
    }
    if (m_overrides) {
        // The table handed over by kListSetOverrides belongs to the view and is freed through the
        // shared allocator.
        TheAllocator()->Free(m_overrides);
        m_overrides = nullptr;
    }
    m_thumbMode = false;
}

void ListView::HookDetached() {
    // Cleared first so that nothing Release calls sends messages to a window that is gone.
    m_window = nullptr;
    Release();
}

// ---- Helpers

bool ListView::IsCheckMode() const {
    return m_window && (SendMessageW(m_window, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & kListCheckMode) != 0;
}

PIDL ListView::SelectedItem() {
    if (!m_window) return nullptr;
    // The focused row (-1 when there is none) is mapped through the model.
    const int index = static_cast<int>(SendMessageW(m_window, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    return m_model.Item(index);
}

// Sets selected and focused on one row; the control decides what happens to the other rows.
void ListView::SelectIndex(int index) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(m_window, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
}

void ListView::Repaint(int index) { SendMessageW(m_window, LVM_UPDATE, static_cast<WPARAM>(index), 0); }

// Gives 0 outside the five columns, and OnGetItem leaves the text empty for a kind of 0.
int ListView::ColumnKind(int column) const { return column >= 0 && column < 5 ? m_columnKinds[column] : 0; }

// For each column the control has, the stored format is rebuilt with the arrow bits cleared.
// Columns whose kind equals the sort kind then get the up or down arrow. Columns the control lacks
// are skipped.
void ListView::SetSortMarks() {
    if (!m_window) return;
    for (int column = 0; column < 5; ++column) {
        LVCOLUMNW record{};
        record.mask = LVCF_FMT;
        if (!SendMessageW(m_window, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&record))) continue;
        int format = m_columnFormats[column] & ~(HDF_SORTUP | HDF_SORTDOWN);
        if (m_columnKinds[column] == m_model.SortKind()) format |= m_model.Ascending() ? HDF_SORTUP : HDF_SORTDOWN;
        record.fmt = format;
        SendMessageW(m_window, LVM_SETCOLUMNW, column, reinterpret_cast<LPARAM>(&record));
    }
}

// Runs after SortBy or SetSort, which drop an active filter. So the control's filter is reset and
// it gets the full count. The previously focused item is then found by pointer, selected and
// scrolled into view.
void ListView::OnSortChanged(PIDL keepSelected) {
    if (!m_window) return;
    SendMessageW(m_window, kMsgSetFilter, 0, 0);
    SendMessageW(m_window, LVM_SETITEMCOUNT, static_cast<WPARAM>(m_model.Count()), 0);
    SetSortMarks();
    int index = -1;
    for (int i = 0; keepSelected && i < m_model.Count(); ++i)
        if (m_model.Item(i) == keepSelected) {
            index = i;
            break;
        }
    if (index >= 0) {
        SelectIndex(index);
        SendMessageW(m_window, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
    }
    SendMessageW(m_window, kMsgSetIndexSource, 0, reinterpret_cast<LPARAM>(static_cast<IndexLabelSource*>(&m_model)));
    InvalidateRect(m_window, nullptr, FALSE);
    RequestLoad();
}

void ListView::AfterItemsChanged(bool keepTop) {
    if (!m_window) return;
    // keepTop is passed to the control along with the new count.
    SendMessageW(m_window, LVM_SETITEMCOUNT, static_cast<WPARAM>(m_model.Count()), keepTop);
    InvalidateRect(m_window, nullptr, FALSE);
    RequestLoad();
}

// In check mode, returns the checked visible rows. Otherwise it returns the control's single
// range: the message returns one end and writes the other through wParam. Example: anchor 7 and
// end 3 give 3..7, clipped to the count. With no selection the list is empty.
std::vector<int> ListView::ChosenItems() {
    std::vector<int> chosen;
    if (IsCheckMode()) {
        for (int i = 0; i < m_model.Count(); ++i)
            if (m_model.Item(i)->viewState & kChecked) chosen.push_back(i);
        return chosen;
    }
    int end = -1;
    const int anchor = static_cast<int>(SendMessageW(m_window, kMsgSelectionRange, reinterpret_cast<WPARAM>(&end), 0));
    if (anchor < 0 || end < 0) return chosen;
    for (int i = std::min(anchor, end); i <= std::max(anchor, end) && i < m_model.Count(); ++i) chosen.push_back(i);
    return chosen;
}

void ListView::CheckAll(bool check) {
    for (int i = 0; i < m_model.Count(); ++i) {
        PIDL item = m_model.Item(i);
        // ".." is never checked; unchecking clears every row.
        if (check && !IsParent(item)) item->viewState |= kChecked;
        else item->viewState &= ~kChecked;
    }
}

int ListView::NextChecked(int after) {
    // An `after` of -1 starts the search at row 0, as LVM_GETNEXTITEM does.
    for (int i = std::max(after + 1, 0); i < m_model.Count(); ++i)
        if (m_model.Item(i)->viewState & kChecked) return i;
    return -1;
}

void ListView::InvertSelection() {
    const int count = m_model.Count();
    if (IsCheckMode()) {
        for (int i = 0; i < count; ++i) {
            PIDL item = m_model.Item(i);
            if (!IsParent(item)) item->viewState ^= kChecked;
        }
        InvalidateRect(m_window, nullptr, FALSE);
        return;
    }
    // One range is all the control selects: the rest of the list when the range touches an end.
    int end = -1;
    const int anchor = static_cast<int>(SendMessageW(m_window, kMsgSelectionRange, reinterpret_cast<WPARAM>(&end), 0));
    const int first = std::min(anchor, end), last = std::max(anchor, end);
    // With nothing selected, every row becomes selected.
    if (anchor < 0) SendMessageW(m_window, kMsgSelectRange, 0, count - 1);
    else if (first == 0 && last < count - 1) SendMessageW(m_window, kMsgSelectRange, last + 1, count - 1);
    else if (last == count - 1 && first > 0) SendMessageW(m_window, kMsgSelectRange, 0, first - 1);
    else if (first == 0 && last == count - 1) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED;
        SendMessageW(m_window, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    }
}

// ---- Messages

bool ListView::HookMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The archive's password question is answered before anything else. The test for 0 keeps a
    // failed registration from matching WM_NULL.
    if (message == PasswordMessage() && message != 0) {
        *result = kNoPassword;
        return true;
    }
    switch (message) {
    // Tab, the period keys and Ctrl+letter go to the parent instead of the control, and returning
    // true keeps the control from acting on them.
    case WM_KEYDOWN: {
        const bool control = GetKeyState(VK_CONTROL) < 0;
        if (wParam == VK_TAB || wParam == VK_OEM_PERIOD || wParam == VK_DECIMAL ||
            (control && wParam >= 'A' && wParam <= 'Z')) {
            *result = SendMessageW(m_parent, message, wParam, lParam);
            return true;
        }
        return false;
    }
    case kListForwardToOwner:
        *result = SendMessageW(m_parent, message, wParam, lParam);
        return true;
    // Both requests are answered through OnGetItem. The text request takes its row from wParam and
    // asks only for text. The result is the text length for LVM_GETITEMTEXTW and the found flag
    // for LVM_GETITEMW, whose lParam is filled with the item pointer when asked for.
    case LVM_GETITEMW:
    case LVM_GETITEMTEXTW: {
        // Answered as the control's own request for the item is.
        auto* record = reinterpret_cast<LVITEMW*>(lParam);
        if (!record) return *result = FALSE, true;
        TouchListItemInfo info{};
        // The copy keeps the caller's pszText and cchTextMax, so OnGetItem writes the text
        // straight into the caller's buffer.
        info.info.item = *record;
        if (message == LVM_GETITEMTEXTW) {
            info.info.item.mask = LVIF_TEXT;
            info.info.item.iItem = static_cast<int>(wParam);
        }
        const bool known = OnGetItem(info);
        const int textLength = known && info.info.item.pszText ? lstrlenW(info.info.item.pszText) : 0;
        record->iImage = info.info.item.iImage;
        record->state = info.info.item.state;
        if (message == LVM_GETITEMW && (record->mask & LVIF_PARAM))
            record->lParam = reinterpret_cast<LPARAM>(m_model.Item(record->iItem));
        *result = message == LVM_GETITEMTEXTW ? textLength : known;
        return true;
    }
    case LVM_DELETEITEM:
        *result = OnDeleteItem(static_cast<int>(wParam), reinterpret_cast<const wchar_t*>(lParam));
        return true;
    // The same clearing Browse does, without a new listing. The bar is left with no index source.
    case LVM_DELETEALLITEMS: {
        InterlockedIncrement(&m_generation);
        {
            ListLock lock(m_model.Lock());
            InterlockedIncrement(&m_version);
            DropThumbnails();
            m_model.Clear();
        }
        SendMessageW(m_window, kMsgSetFilter, 0, 0);
        SendMessageW(m_window, LVM_SETITEMCOUNT, 0, 0);
        SendMessageW(m_window, kMsgSetIndexSource, 0, 0);
        *result = TRUE;
        return true;
    }
    // Only the every-item form in check mode is taken; every other state change goes to the
    // control.
    case LVM_SETITEMSTATE: {
        // Check mode, every item: checks or unchecks them all here, where the checks live.
        const auto* state = reinterpret_cast<const LVITEMW*>(lParam);
        if (static_cast<int>(wParam) != -1 || !state || !(state->stateMask & LVIS_SELECTED) || !IsCheckMode())
            return false;
        CheckAll((state->state & LVIS_SELECTED) != 0);
        InvalidateRect(m_window, nullptr, FALSE);
        *result = TRUE;
        return true;
    }
    case LVM_GETSELECTEDCOUNT:
        // In check mode, the checked rows count as the selected ones.
        if (!IsCheckMode()) return false;
        *result = static_cast<LRESULT>(ChosenItems().size());
        return true;
    case LVM_GETNEXTITEM:
        if ((lParam & LVNI_SELECTED) && IsCheckMode()) {
            *result = NextChecked(static_cast<int>(wParam));
            return true;
        }
        return false;
    case LVM_FINDITEMW: {
        const auto* find = reinterpret_cast<const LVFINDINFOW*>(lParam);
        // Only string searches are answered; every other kind gets -1 without reaching the
        // control.
        if (!find || !(find->flags & LVFI_STRING) || !find->psz) {
            *result = -1;
            return true;
        }
        *result = m_model.FindName(find->psz);
        return true;
    }
    // wParam is the sort request and lParam the keep-direction flag. The marks and selection are
    // redone only when the model accepted the request.
    case kListSetSort: {
        PIDL selected = SelectedItem();
        bool done;
        {
            ListLock lock(m_model.Lock());
            InterlockedIncrement(&m_version);
            done = m_model.SetSort(static_cast<uint32_t>(wParam), lParam != 0);
        }
        if (done) OnSortChanged(selected);
        *result = done ? 1 : 0;
        return true;
    }
    case kListGetSort:
        *result = m_model.SortKind();
        return true;
    case kListAddCopy: {
        PIDL copy;
        {
            ListLock lock(m_model.Lock());
            InterlockedIncrement(&m_version);
            copy = m_model.AddCopy(reinterpret_cast<PIDL>(lParam));
        }
        // Only a successful add updates the control; the copy or null is returned in the result.
        if (copy) AfterItemsChanged(true);
        *result = reinterpret_cast<LRESULT>(copy);
        return true;
    }
    case kListSetMarker:
        // Repaints only when the marker really changes.
        if (wParam != m_marker) {
            m_marker = wParam;
            InvalidateRect(m_window, nullptr, FALSE);
        }
        *result = 1;
        return true;
    // The view owns the table from here on. The cached overrides of the visible items are cleared
    // so that OverrideImage looks each one up again.
    case kListSetOverrides: {
        auto* table = reinterpret_cast<ListIconOverrides*>(lParam);
        // The same table again is already ours: freeing it would leave us holding freed memory.
        if (table != m_overrides) {
            if (m_overrides) TheAllocator()->Free(m_overrides);
            m_overrides = table;
        }
        ListLock lock(m_model.Lock());
        for (int i = 0; i < m_model.Count(); ++i) m_model.Item(i)->viewState &= ~(kOverrideCached | kOverrideImage);
        InvalidateRect(m_window, nullptr, FALSE);
        *result = 1;
        return true;
    }
    // wParam is the new name and lParam the item pointer, found by pointer among the visible rows.
    // The old picture is forgotten and the icon set back to unresolved, since the new name's
    // extension may call for a different image or none. The graveyard is freed after the lock is
    // released.
    case kListRename: {
        PIDL item = reinterpret_cast<PIDL>(lParam);
        const wchar_t* name = reinterpret_cast<const wchar_t*>(wParam);
        int index = -1;
        for (int i = 0; item && i < m_model.Count(); ++i)
            if (m_model.Item(i) == item) {
                index = i;
                break;
            }
        bool done = false;
        if (index >= 0 && name) {
            ListLock lock(m_model.Lock());
            InterlockedIncrement(&m_version);
            ForgetThumbnailLocked(item);
            done = m_model.Rename(index, name);
            if (done) {
                PIDL renamed = m_model.Item(index);
                SetIcon(renamed, kUnresolved);
                renamed->viewState &= ~(kOverrideCached | kOverrideImage);
            }
        }
        FreeGraveyard();
        if (done) {
            Repaint(index);
            RequestLoad();
        }
        *result = done ? 1 : 0;
        return true;
    }
    // Either record pointer may be null. ".." is left out of both totals by the model.
    case kListGetTotals: {
        std::vector<int> chosen = ChosenItems();
        ListTotals all, selected;
        m_model.Totals(chosen, &all, &selected);
        if (auto* out = reinterpret_cast<ListTotalsRecord*>(wParam)) *out = {all.folders, all.files, all.bytes};
        if (auto* out = reinterpret_cast<ListTotalsRecord*>(lParam))
            *out = {selected.folders, selected.files, selected.bytes};
        *result = 1;
        return true;
    }
    case kListInvertSelection:
        InvertSelection();
        *result = 1;
        return true;
    // wParam -1 is the start-loading signal (see OnThumbnailReady); otherwise it is the row to
    // repaint if lParam's version still holds.
    case kMsgThumbnailReady:
        OnThumbnailReady(static_cast<int>(wParam), static_cast<LONG>(lParam));
        *result = 0;
        return true;
    case kMsgReadItemBytes:
        OnReadItemBytes();
        *result = 0;
        return true;
    case WM_SIZE:
        // After the control has laid itself out.
        PostMessageW(m_window, kMsgThumbnailReady, static_cast<WPARAM>(-1), m_version);
        // Returning false lets the control handle the resize itself.
        return false;
    default:
        return false;
    }
}

// A file-system item whose path still reads as a file stays in the list. Its attributes are
// refreshed while the item's own flag bits are kept, along with its size (0xFFFFFFFF when the high
// part is set) and its write time. Any other item leaves the list with its picture forgotten.
LRESULT ListView::OnDeleteItem(int index, const wchar_t* path) {
    PIDL item = m_model.Item(index);
    if (!item) return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path && NamespaceOf(item) == kKindFileSystem && platform::DevGetAttributesEx(path, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // The file is still there: it changed, so show what it is now.
        ListLock lock(m_model.Lock());
        FileItem* file = AsFileItem(item);
        file->header.attributes = (file->header.attributes & kItemFlagsMask) | (data.dwFileAttributes & ~kItemFlagsMask);
        file->size = data.nFileSizeHigh ? 0xFFFFFFFFu : data.nFileSizeLow;
        file->writeTime = data.ftLastWriteTime;
        Repaint(index);
        return TRUE;
    }
    {
        ListLock lock(m_model.Lock());
        InterlockedIncrement(&m_version);
        ForgetThumbnailLocked(item);
        // On failure the lock is released on return, and nothing else changes.
        if (!m_model.Remove(index)) return FALSE;
    }
    FreeGraveyard();
    AfterItemsChanged(true);
    return TRUE;
}

// ---- Notifications

LRESULT ListView::ForwardToOwner(NMHDR& header, int code) {
    // The code is overwritten even when there is no parent, in which case the result is 0.
    header.code = static_cast<UINT>(code);
    if (!m_parent) return 0;
    return SendMessageW(m_parent, WM_NOTIFY, m_id, reinterpret_cast<LPARAM>(&header));
}

bool ListView::HookNotify(NMHDR& header, LRESULT* result) {
    const int code = static_cast<int>(header.code);
    switch (code) {
    case kNotifyGetItem:
        *result = OnGetItem(*reinterpret_cast<TouchListItemInfo*>(&header)) ? 1 : 0;
        return true;
    case kNotifyCheckToggled: {
        auto& record = reinterpret_cast<NMLISTVIEW&>(header);
        const bool check = (record.uNewState & kCheckedState) != 0;
        // A negative row means every row.
        if (record.iItem < 0) {
            CheckAll(check);
        } else {
            PIDL item = m_model.Item(record.iItem);
            // Checking ".." (or a row that does not exist) is refused with 0, and the owner does
            // not hear of it.
            if (!item || (check && IsParent(item))) {
                *result = 0;
                return true;
            }
            if (check) item->viewState |= kChecked;
            else item->viewState &= ~kChecked;
        }
        ForwardToOwner(header, code);
        *result = 1;
        return true;
    }
    case kNotifyTap: {
        // With the tap-only-selects style, the tap is left to the control and is not turned into
        // an open.
        if (m_window && (SendMessageW(m_window, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & kTapOnlySelects)) return false;
        auto& record = reinterpret_cast<NMLISTVIEW&>(header);
        // The owner receives the item pointer in lParam and a kNotifyOpen code, as for Enter.
        record.lParam = reinterpret_cast<LPARAM>(m_model.Item(record.iItem));
        *result = ForwardToOwner(header, kNotifyOpen);
        return true;
    }
    case kNotifyEnter:
    case kNotifyOpen: {
        auto& record = reinterpret_cast<NMLISTVIEW&>(header);
        record.lParam = reinterpret_cast<LPARAM>(m_model.Item(record.iItem));
        *result = ForwardToOwner(header, kNotifyOpen);
        return true;
    }
    // The generation bump stops the loader's walk over the old visible vector. The new count is
    // written into the record and into the result, then loading follows the new rows.
    case kNotifyFilterChanged: {
        auto& change = reinterpret_cast<TouchListFilterChange&>(header);
        InterlockedIncrement(&m_generation);
        int count;
        {
            ListLock lock(m_model.Lock());
            InterlockedIncrement(&m_version);
            count = m_model.SetFilter(change.text);
        }
        change.newCount = count;
        *result = count;
        RequestLoad();
        return true;
    }
    // Rows per line are the client width divided by the first item's cell width, at least 1.
    // Example: client 480 and cell 120 give 4 per row; 10 items make 3 rows; a page count of 8
    // gives 2 visible rows.
    case kNotifyPositionQuery: {
        auto& query = reinterpret_cast<TouchListPositionQuery&>(header);
        RECT client{}, cell{};
        GetClientRect(m_window, &client);
        int perRow = 1;
        if (m_model.Count() > 0 && SendMessageW(m_window, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cell)) &&
            cell.right > cell.left)
            perRow = std::max<int>(1, (client.right - client.left) / (cell.right - cell.left));
        const int rows = (m_model.Count() + perRow - 1) / perRow;
        const int visibleRows =
            std::max(1, static_cast<int>(SendMessageW(m_window, LVM_GETCOUNTPERPAGE, 0, 0)) / perRow);
        *result = m_model.AnswerPositionQuery(query.values, query.request, perRow, rows, visibleRows);
        return true;
    }
    case kNotifyContextMenu: {
        auto& record = reinterpret_cast<NMLISTVIEW&>(header);
        const int index = record.iItem;
        // A click on empty space outside check mode clears the selection. A click on an item that
        // is not among the chosen ones makes it the only selection, except in check mode.
        if ((index < 0 || !m_model.Item(index)) && !IsCheckMode()) {
            LVITEMW state{};
            state.stateMask = LVIS_SELECTED;
            SendMessageW(m_window, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
        } else if (m_model.Item(index)) {
            const std::vector<int> chosen = ChosenItems();
            if (std::find(chosen.begin(), chosen.end(), index) == chosen.end() && !IsCheckMode()) SelectIndex(index);
        }
        // The owner receives the item under the finger, or null for empty space.
        record.lParam = reinterpret_cast<LPARAM>(m_model.Item(index));
        *result = ForwardToOwner(header, code);
        return true;
    }
    case kNotifyScrolling: {
        const auto& scrolling = reinterpret_cast<const TouchListScrolling&>(header);
        // Kind 1 counts as scrolling; any other kind ends it. During scrolling the loader runs at
        // a lower priority.
        m_scrolling = scrolling.kind == 1;
        if (m_loader && m_loader->Handle())
            SetThreadPriority(m_loader->Handle(), m_scrolling ? THREAD_PRIORITY_BELOW_NORMAL : THREAD_PRIORITY_NORMAL);
        if (!m_scrolling) {
            // What was refined during the fling is drawn now, and the loader follows the new rows.
            for (int i = 0; i < m_model.Count(); ++i) {
                PIDL item = m_model.Item(i);
                // An unresolved icon has every bit set, so it is excluded explicitly.
                if ((IconOf(item) & kNotRepainted) && IconOf(item) != kUnresolved) {
                    SetIcon(item, IconOf(item) & ~kNotRepainted);
                    Repaint(i);
                }
            }
            RequestLoad();
        }
        return false; // the owner hears of it too
    }
    default:
        return false;
    }
}

// Text comes from the handler for the column's kind; the handler may fill the buffer or return its
// own string, which is then copied in. Column 0 also gets the filter's matched part. An image
// request first checks the view mode, which may reset the thumbnails. The check state is taken
// from viewState.
bool ListView::OnGetItem(TouchListItemInfo& info) {
    LVITEMW& record = info.info.item;
    PIDL item = m_model.Item(record.iItem);
    if (!item) return false;
    if ((record.mask & LVIF_TEXT) && record.pszText && record.cchTextMax > 0) {
        int kind = ColumnKind(record.iSubItem);
        // Details-only folders (the registry's values) show their two kinds in every column.
        if (item->parent && (item->parent->kind & kKindDetailsOnly) && kind != kShowFileName) kind = kShowDisplayName;
        record.pszText[0] = 0;
        if (kind > 0) {
            const wchar_t* text = item->handler->GetDisplayName(item, static_cast<uint32_t>(kind), record.pszText,
                                                                 static_cast<uint32_t>(record.cchTextMax));
            if (text && text != record.pszText) lstrcpynW(record.pszText, text, record.cchTextMax);
            else if (!text) record.pszText[0] = 0;
        }
        if (record.iSubItem == 0) m_model.MatchOf(record.iItem, &info.matchStart, &info.matchLength);
    }
    if (record.mask & LVIF_IMAGE) {
        SyncThumbnailMode();
        HBITMAP thumbnail = nullptr;
        record.iImage = ImageOf(item, &thumbnail);
        info.thumbnail = thumbnail;
    }
    if ((record.mask & LVIF_STATE) && (record.stateMask & kCheckedState)) {
        record.state = (record.state & ~kCheckedState) | ((item->viewState & kChecked) ? kCheckedState : 0);
    }
    return true;
}

// ---- Images

int ListView::OverrideImage(PIDL item) {
    // Requires m_overrides. Folders (but not archives) get the folder image, archives get the
    // archive image, and other items are matched by extension, ignoring case, falling back to the
    // default image. A result of -1 is not cached, so it is looked up again on the next paint.
    if (item->viewState & kOverrideCached) return static_cast<int16_t>(item->viewState & 0xFFFF);
    const ListIconOverrides& table = *m_overrides;
    int image = -1;
    if (ShowsAsFolder(item) && !(item->attributes & kItemArchive)) {
        image = table.folderImage;
    } else if (item->attributes & kItemArchive) {
        image = table.archiveImage;
    } else {
        const std::wstring name = NameOf(item);
        const std::wstring_view extension = ExtensionOf(name);
        for (uint32_t i = 0; i < table.count && !extension.empty(); ++i) {
            const ListIconOverride& entry = table.entries[i];
            // An entry's extension has at most 16 characters and need not be terminated within
            // them.
            const size_t length = wcsnlen(entry.extension, 16);
            if (length == extension.size() &&
                CompareStringOrdinal(entry.extension, static_cast<int>(length), extension.data(),
                                     static_cast<int>(length), TRUE) == CSTR_EQUAL) {
                image = entry.image;
                break;
            }
        }
        if (image < 0) image = table.defaultImage;
    }
    if (image < 0) return -1;
    // Example: image 5 leaves viewState's low 16 bits at 5 with the cached bit set; the bits above
    // the override field are kept.
    item->viewState = (item->viewState & ~kOverrideImage) | kOverrideCached | (static_cast<uint32_t>(image) & 0xFFFF);
    return image;
}

// An override image wins. Otherwise the icon is worked out on first sight: the archive image, or
// the image for folder or extension. In thumbnail mode, a name the source has a thumbnail for is
// marked provisional, and the first such mark of a paint posts a single start message. A marker
// icon draws the generic file image together with the cached picture, if there is one.
int ListView::ImageOf(PIDL item, HBITMAP* thumbnail) {
    if (m_overrides) {
        const int image = OverrideImage(item);
        if (image >= 0) return m_images.ListIndexOf(static_cast<int16_t>(image));
    }
    uint16_t icon = IconOf(item);
    if (icon == kUnresolved) {
        const bool folder = ShowsAsFolder(item);
        int16_t image;
        if (item->attributes & kItemArchive) image = kIconArchive;
        else image = m_images.ImageOfName(folder ? nullptr : NameOf(item).c_str(), folder);
        icon = static_cast<uint16_t>(image);
        if (m_thumbMode && m_source && !folder && m_source->HasThumbnail(NameOf(item).c_str())) {
            icon |= kProvisional; // the loader brings the picture
            if (!m_loadPosted && m_window) {
                // After this paint: the loader then sees every item the paint marked.
                m_loadPosted = PostMessageW(m_window, kMsgThumbnailReady, static_cast<WPARAM>(-1), 0) != 0;
            }
        }
        // Only the write takes the lock, since the loader reads icons under it.
        ListLock lock(m_model.Lock());
        SetIcon(item, icon);
    }
    if ((icon & 0x3FFF) == kThumbnailMarker) {
        ListLock lock(m_model.Lock());
        const auto slot = m_thumbnailOf.find(item);
        if (slot != m_thumbnailOf.end()) *thumbnail = m_thumbnails[slot->second].picture;
        return m_images.ListIndexOf(m_images.GenericFile());
    }
    return m_images.ListIndexOf(static_cast<int16_t>(icon & kImageBits));
}

// Runs on every image request and returns unless the view mode or the fit style changed. On a
// change the loader is stopped and the pictures dropped. Every icon that is not standard is reset
// across all items, the filtered ones included. Thumbnail mode then creates the heap, the memory
// manager and the source on first need.
void ListView::SyncThumbnailMode() {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(m_window, GWL_STYLE));
    const bool thumbMode = (style & kViewModeMask) == kViewThumbnails;
    const bool fit = (SendMessageW(m_window, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & kThumbnailFit) != 0;
    if (thumbMode == m_thumbMode && fit == m_fit) return;
    // Stop the loader while the source changes.
    InterlockedIncrement(&m_generation);
    if (m_source) m_source->Cancel();
    m_loader.reset();
    {
        ListLock lock(m_model.Lock());
        DropThumbnails();
        // Every image but the standard ones is worked out again for the new mode: a file showing its
        // extension's image may get a picture now, and a picture gives way to the image.
        for (int i = 0; i < m_model.FullCount(); ++i) {
            PIDL item = m_model.FullItem(i);
            const uint16_t icon = IconOf(item);
            const bool standard = !(icon & kProvisional) && (icon & 0x3FFF) != kThumbnailMarker &&
                                  (icon & kImageBits) >= static_cast<uint16_t>(kIconFirstStandard);
            if (icon != kUnresolved && !standard) SetIcon(item, kUnresolved);
        }
    }
    FreeGraveyard();
    m_thumbMode = thumbMode;
    m_fit = fit;
    if (!thumbMode) return;
    if (!m_heap) {
        m_heap = new (std::nothrow) PrivateHeap();
        // If the heap cannot be created it is destroyed and left null, and the memory manager is
        // made with a null heap.
        if (m_heap && !m_heap->Create(0x10000, 0x600000)) {
            m_heap->Destroy();
            m_heap = nullptr;
        }
        m_memory.reset(new (std::nothrow) StandardMemoryManager(m_heap));
        // Short of memory for a picture: off-screen thumbnails make room, as before a load.
        if (m_memory)
            m_memory->SetLowMemoryCallback(
                [](int, size_t bytes, void* self) {
                    auto* view = static_cast<ListView*>(self);
                    ListLock lock(view->m_model.Lock());
                    // Runs under the list's lock. It frees at least what was asked for, or
                    // kEvictBytes, while sparing the rows being loaded.
                    view->EvictLocked(std::max<size_t>(bytes, kEvictBytes), view->m_loadFirst, view->m_loadLast);
                    // The retry comes at once: free now what no window can be drawing. A picture the
                    // control draws is a copy, so its surface may go; a surface that is the picture
                    // waits for the window thread.
                    for (Thumbnail& dead : view->m_graveyard)
                        if (dead.surface.owner && dead.picture != dead.surface.bitmap) {
                            ImageLock imageLock;
                            dead.surface.owner->FreeBitmap(&dead.surface);
                            memset(&dead.surface, 0, sizeof(dead.surface));
                        }
                },
                this);
    }
    if (!m_memory) return;
    if (!m_source) m_source.reset(new (std::nothrow) ThumbnailSource(m_memory.get()));
    RECT icon{};
    // LVIR_ICON in `left` asks LVM_GETITEMRECT for the icon part only.
    icon.left = LVIR_ICON;
    int width = 0, height = 0;
    if (m_model.Count() > 0 && SendMessageW(m_window, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon))) {
        width = icon.right - icon.left;
        height = icon.bottom - icon.top;
    }
    // Without an item or its rectangle, the size is twice the system icon width: with a 32-pixel
    // icon, 64×64.
    if (width <= 0 || height <= 0) width = height = GetSystemMetrics(SM_CXICON) * 2;
    if (!m_source || !m_source->Prepare(width, height)) {
        m_source.reset();
        return;
    }
    m_source->ResumeDecoding();
    if (!m_source->UsesModule()) {
        NMHDR header{m_window, m_id, 0};
        // The owner is told when the source works without its module.
        ForwardToOwner(header, kNotifyPlatformThumbnails);
    }
}

// The picture is deleted only when it is a copy. The surface goes back to its owner under the
// image lock, and the record is then emptied.
void ListView::FreeThumbnail(Thumbnail& thumbnail) {
    if (thumbnail.picture && thumbnail.picture != thumbnail.surface.bitmap) DeleteObject(thumbnail.picture);
    if (thumbnail.surface.owner) {
        ImageLock lock;
        thumbnail.surface.owner->FreeBitmap(&thumbnail.surface);
    }
    thumbnail = Thumbnail{};
}

// Icons are set back to unresolved so that ImageOf works them out again. The map, the free slots
// and the byte count are emptied together with the records.
void ListView::DropThumbnails() {
    // Under the model's lock. Pictures go to the graveyard: the window thread frees them.
    for (Thumbnail& thumbnail : m_thumbnails)
        if (thumbnail.item) {
            if (IconOf(thumbnail.item) != kUnresolved) SetIcon(thumbnail.item, kUnresolved);
            m_graveyard.push_back(thumbnail);
        }
    m_thumbnails.clear();
    m_thumbnailOf.clear();
    m_freeSlots.clear();
    m_thumbnailBytes = 0;
}

// The slot is kept for reuse and its bytes come off the total; the picture goes to the graveyard.
void ListView::ForgetThumbnailLocked(PIDL item) {
    const auto slot = m_thumbnailOf.find(item);
    if (slot == m_thumbnailOf.end()) return;
    Thumbnail& thumbnail = m_thumbnails[slot->second];
    m_thumbnailBytes -= thumbnail.bytes;
    m_graveyard.push_back(thumbnail);
    thumbnail = Thumbnail{};
    m_freeSlots.push_back(slot->second);
    m_thumbnailOf.erase(slot);
}

// The swap happens under the lock and the freeing outside it, so GDI and surface frees never hold
// up the loader.
void ListView::FreeGraveyard() {
    std::vector<Thumbnail> dead;
    {
        ListLock lock(m_model.Lock());
        dead.swap(m_graveyard);
    }
    for (Thumbnail& thumbnail : dead) FreeThumbnail(thumbnail);
}

size_t ListView::ThumbnailBytes() {
    ListLock lock(m_model.Lock());
    return m_thumbnailBytes;
}

int ListView::ThumbnailCount() {
    ListLock lock(m_model.Lock());
    return static_cast<int>(m_thumbnailOf.size());
}

// ---- The loader

void ListView::RequestLoad() {
    // Only in thumbnail mode with a source. The range runs from the top row through top+page,
    // clipped to the last row: top 20, page 12 and 25 rows give 20..24. The new generation makes
    // every earlier post stale. The thread is created on first need; a failed start leaves no
    // loader.
    if (!m_window || !m_thumbMode || !m_source) return;
    const int top = static_cast<int>(SendMessageW(m_window, LVM_GETTOPINDEX, 0, 0));
    const int page = static_cast<int>(SendMessageW(m_window, LVM_GETCOUNTPERPAGE, 0, 0));
    const LONG generation = InterlockedIncrement(&m_generation);
    {
        ListLock lock(m_model.Lock());
        m_loadFirst = std::max(0, top);
        m_loadLast = std::min(m_model.Count() - 1, m_loadFirst + std::max(page, 1));
    }
    if (!m_loader) {
        m_loader.reset(new (std::nothrow) Loader(*this));
        if (!m_loader || !m_loader->Start(251)) {
            m_loader.reset();
            return;
        }
    }
    m_loader->Post(static_cast<WPARAM>(generation), 0, 0);
}

// The age is an unsigned tick difference, so it stays right across a wrap of GetTickCount.
// Example: loaded at 1000 and now 1200 gives 200, under 300, so the picture is skipped. Returns
// true if anything was freed.
bool ListView::EvictLocked(size_t bytesWanted, int first, int last) {
    // Oldest first, never what is on screen or was loaded a moment ago.
    const DWORD now = GetTickCount();
    std::vector<size_t> order;
    for (size_t i = 0; i < m_thumbnails.size(); ++i)
        if (m_thumbnails[i].item) order.push_back(i);
    // Sorted by load time, so the oldest pictures go first.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return m_thumbnails[a].loaded < m_thumbnails[b].loaded; });
    size_t freed = 0;
    for (size_t slot : order) {
        if (freed >= bytesWanted) break;
        Thumbnail& thumbnail = m_thumbnails[slot];
        if (now - thumbnail.loaded < kEvictMinAge) continue;
        bool onScreen = false;
        // "On screen" means the item sits at a visible index in first..last.
        for (int i = first; i <= last && !onScreen; ++i) onScreen = m_model.Item(i) == thumbnail.item;
        if (onScreen) continue;
        SetIcon(thumbnail.item, kUnresolved);
        m_thumbnailOf.erase(thumbnail.item);
        freed += thumbnail.bytes;
        m_thumbnailBytes -= thumbnail.bytes;
        m_graveyard.push_back(thumbnail);
        thumbnail = Thumbnail{};
        m_freeSlots.push_back(slot);
    }
    return freed > 0;
}

// Each pass picks one provisional item under the lock, decodes it without the lock, and stores it
// under the lock only if the generation and the version are unchanged. It ends when the walk
// passes the last row, when the generation changes, or when the cache is full beyond the visible
// rows.
void ListView::LoaderRun(LONG generation) {
    if (generation != m_generation || !m_source) return;
    int next = -1; // the next index to look at: the visible range first, then the rest
    for (int step = 0;; ++step) {
        PIDL item = nullptr;
        std::wstring path;
        LONG version;
        int index = -1;
        bool fromNamespace = false;
        {
            ListLock lock(m_model.Lock());
            if (generation != m_generation) return;
            version = m_version;
            const int count = m_model.Count();
            // Walk: the visible rows, then every other row.
            for (;;) {
                ++next;
                // With first 5 and last 7 (span 3), next 0..2 gives rows 5, 6, 7; next 3 and 4
                // give rows 0 and 1; next 8 gives row 8.
                const int span = m_loadLast - m_loadFirst + 1;
                int candidate;
                if (next < span) candidate = m_loadFirst + next;
                else {
                    candidate = next - span;
                    if (candidate >= m_loadFirst) candidate += span;
                }
                if (candidate >= count || next >= count) return;
                PIDL at = m_model.Item(candidate);
                if (!(IconOf(at) & kProvisional) || IconOf(at) == kUnresolved) continue;
                const bool visible = candidate >= m_loadFirst && candidate <= m_loadLast;
                // Over the limit, a row off screen ends the run. A visible row first evicts older
                // pictures and goes ahead only if that brings the total back under the limit.
                if (m_thumbnailBytes > kCacheLimit) {
                    if (!visible) return; // the rest waits until the user scrolls there
                    EvictLocked(kEvictBytes, m_loadFirst, m_loadLast);
                    if (m_thumbnailBytes > kCacheLimit) return;
                }
                item = at;
                index = candidate;
                break;
            }
            // The request buffer holds the longest name an absolute item can have.
            wchar_t buffer[kAbsoluteNameChars];
            // File-system items are decoded from their full path. Items of other namespaces are
            // fetched as bytes, with the file name standing for the path.
            fromNamespace = NamespaceOf(item) != kKindFileSystem;
            // Items on servers would be read over the network on the window thread: they keep
            // their extension's image.
            if (fromNamespace && !ReadsLocally(item)) {
                SetIcon(item, IconOf(item) & ~kProvisional);
                continue;
            }
            const wchar_t* text = item->handler->GetDisplayName(item, fromNamespace ? kShowFileName : kShowFullPath,
                                                                buffer, kAbsoluteNameChars);
            if (text) path = text;
        }
        Thumbnail made;
        bool ok = false;
        if (fromNamespace) {
            std::string bytes;
            // A failed fetch caused by a new generation ends the run; any other failure falls
            // through as a picture that could not be had.
            if (!FetchBytes(item, version, generation, &bytes)) {
                if (generation != m_generation) return;
            } else {
                ok = !path.empty() && m_source->MakeFromBytes(path.c_str(), std::move(bytes), m_fit, &made.surface);
            }
        } else {
            ok = !path.empty() && m_source->Make(path.c_str(), m_fit, &made.surface);
        }
        if (ok) {
            made.picture = PictureOf(made.surface);
            const SIZE size = SurfaceSize(made.surface);
            // Example: a 64×64 surface counts as 8192 bytes against kCacheLimit.
            made.bytes = static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy) * 2;
            made.loaded = GetTickCount();
            made.item = item;
            ok = made.picture != nullptr;
        }
        {
            ListLock lock(m_model.Lock());
            // Cancelled (a new mode, a new listing): not a failure, the item stays provisional.
            if (generation != m_generation) {
                // A surface made for a cancelled request goes to the graveyard, to be freed on the
                // window thread.
                if (made.surface.owner) m_graveyard.push_back(made);
                return;
            }
            // The item must still be where it was: any change of the items bumps the version.
            const bool current = version == m_version && m_model.Item(index) == item;
            if (!current) {
                if (made.item || made.surface.owner) m_graveyard.push_back(made);
                if (generation != m_generation) return;
                // The walk starts again from the first visible row.
                next = -1; // the items moved: walk again
                continue;
            }
            if (ok) {
                // A free slot is reused before the vector grows, so slot indexes in m_thumbnailOf
                // stay valid.
                if (m_freeSlots.empty()) {
                    m_thumbnailOf[item] = m_thumbnails.size();
                    m_thumbnails.push_back(made);
                } else {
                    m_thumbnailOf[item] = m_freeSlots.back();
                    m_thumbnails[m_freeSlots.back()] = made;
                    m_freeSlots.pop_back();
                }
                m_thumbnailBytes += made.bytes;
                // During a fling the not-repainted bit defers the repaint until scrolling stops.
                SetIcon(item, kThumbnailMarker | (m_scrolling ? kNotRepainted : 0));
            } else {
                if (made.surface.owner) m_graveyard.push_back(made);
                SetIcon(item, IconOf(item) & ~kProvisional); // the extension's image stays
            }
        }
        // Posted after the lock is released. The window thread repaints the row if the version
        // still matches.
        if (m_window) PostMessageW(m_window, kMsgThumbnailReady, static_cast<WPARAM>(index), version);
    }
}

// On the loader's thread: asks the window thread for the bytes of `item` and waits for them, giving up
// when the list moves on (a new generation) so that a destroy never waits for it.
bool ListView::FetchBytes(PIDL item, LONG version, LONG generation, std::string* bytes) {
    if (!m_requestDone || !m_window) return false;
    {
        ListLock lock(m_model.Lock());
        m_request = ByteRequest{item, version, {}, false};
        ResetEvent(m_requestDone);
    }
    if (!PostMessageW(m_window, kMsgReadItemBytes, 0, 0)) return false;
    while (WaitForSingleObject(m_requestDone, 50) == WAIT_TIMEOUT) {
        if (generation != m_generation) {
            ListLock lock(m_model.Lock());
            m_request = ByteRequest{};
            return false;
        }
    }
    ListLock lock(m_model.Lock());
    const bool answered = m_request.answered && m_request.item == item;
    if (answered) bytes->swap(m_request.bytes);
    m_request = ByteRequest{};
    return answered;
}

// On the window thread: reads the item the loader asked for through its namespace.
void ListView::OnReadItemBytes() {
    PIDL item = nullptr;
    {
        ListLock lock(m_model.Lock());
        // Only the window thread changes the items: with the version unchanged the item is still there.
        if (m_request.item && m_request.version == m_version) item = m_request.item;
    }
    std::string bytes;
    bool read = false;
    ShellFolder* folder = nullptr;
    // The list is the folder's owner: its questions (a password) come to the view, which declines.
    if (item && item->handler->CreateFolder(m_window, &folder) == 0 && folder) {
        CeFindData data{};
        ShellStream* stream = nullptr;
        if (folder->OpenRead(item, &data, &stream) == 0 && stream) {
            const uint64_t size = (static_cast<uint64_t>(data.sizeHigh) << 32) | data.sizeLow;
            if (size <= kMaxPictureBytes) {
                bytes.resize(static_cast<size_t>(size));
                uint32_t got = 0, part;
                while (got < bytes.size() &&
                       (part = stream->Read(&bytes[got], static_cast<uint32_t>(bytes.size() - got))) > 0)
                    got += part;
                read = got == bytes.size() && got > 0;
            }
            folder->CloseStream(&stream, kCloseAbort);
        }
        folder->Release();
    }
    ListLock lock(m_model.Lock());
    // Answers only if the request still names this item. The event is set in every case, so the
    // waiting loader always wakes.
    if (m_request.item == item && item) {
        m_request.answered = read;
        if (read) m_request.bytes.swap(bytes);
    }
    if (m_requestDone) SetEvent(m_requestDone);
}

// The graveyard is freed first, since the loader posts after putting pictures there. An index
// below 0 clears m_loadPosted and starts loading. A stale version, or a fling in progress, skips
// the repaint.
void ListView::OnThumbnailReady(int index, LONG version) {
    FreeGraveyard();
    if (index < 0) {
        m_loadPosted = false;
        RequestLoad();
        return;
    }
    if (version != m_version || m_scrolling) return;
    Repaint(index);
}

} // namespace shell

// ---- The export

extern "C" HRESULT VShellGetListView(ShellListView** view) {
    // Returns 0 in every case; a failed allocation leaves *view null.
    if (!view) return 0;
    *view = new (std::nothrow) shell::ListView();
    return 0;
}
