// The touch list's window: its class, the messages it answers, the layout, the selection and the
// notifications to its owner.
#include "TouchListWindow.h"

#include "ShellModule.h"
#include "SkinImages.h"
#include "StandardIcons.h"
#include "TouchList.h"
#include "scrollbar/BarProtocol.h"
#include "scrollbar/SkinnedBar.h"

#include <windowsx.h>

#include <algorithm>

namespace shell {

namespace {

bool g_registered = false; // registered and unregistered on the user-interface thread only

// Returns the module that holds this code, so the class is registered and its windows are created
// under that module whichever module loaded it; the flag leaves its reference count unchanged.
HINSTANCE ClassInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ClassInstance), &module);
    return module;
}

// The list-view message range; WindowProc sends these messages to ListViewMessage before its own
// switch.
constexpr UINT kListViewFirst = LVM_FIRST;
constexpr UINT kListViewLast = LVM_FIRST + 0xFF;

} // namespace

// Registers once. A class that already exists counts as success. A failed registration leaves
// g_registered false, so the next call tries again.
bool RegisterTouchListClass() {
    if (g_registered) return true;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = TouchListWindow::ClassProcedure;
    windowClass.hInstance = ClassInstance();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kTouchListClass;
    g_registered = RegisterClassW(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return g_registered;
}

// Does nothing unless a registration was recorded here.
void UnregisterTouchListClass() {
    if (!g_registered) return;
    UnregisterClassW(kTouchListClass, ClassInstance());
    g_registered = false;
}

// Registers the class on demand. A child window gets id as its control id through the menu
// argument; a top-level window gets none.
HWND CreateTouchList(DWORD style, const RECT& rect, HWND parent, UINT id, const TouchListCreateParams* params) {
    if (!RegisterTouchListClass()) return nullptr;
    const HMENU menu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
    // The skinned bars are children laid over the content: painting must leave them alone.
    return CreateWindowExW(0, kTouchListClass, L"", style | WS_CLIPCHILDREN, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, parent, menu, ClassInstance(),
                           const_cast<TouchListCreateParams*>(params));
}

// At WM_NCCREATE it creates the TouchListWindow and attaches it before passing the message on;
// every message then goes through WindowProcedure. Answering FALSE to WM_NCCREATE when the
// allocation fails makes window creation fail.
LRESULT CALLBACK TouchListWindow::ClassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        const auto* params = static_cast<const TouchListCreateParams*>(create->lpCreateParams);
        TickSource* clock = nullptr;
        TouchListHook* hook = nullptr;
        // The size field tells which fields the caller's record has: one that reaches the offset
        // of hook carries clock, and one of the full size carries hook too. With no clock, the
        // system's is used.
        if (params && params->size >= offsetof(TouchListCreateParams, hook)) clock = params->clock;
        if (params && params->size >= sizeof(TouchListCreateParams)) hook = params->hook;
        auto* object = new (std::nothrow) TouchListWindow(clock ? *clock : SystemTickSource());
        if (!object) return FALSE;
        object->m_hook = hook;
        object->Attach(window);
    }
    return WindowProcedure(window, message, wParam, lParam);
}

// ---- State

DWORD TouchListWindow::Style() const { return static_cast<DWORD>(GetWindowLongW(Window(), GWL_STYLE)); }

// The mode is the style bits under kViewModeMask, so kViewThumbnails is a mode of its own and not
// a flag on another.
DWORD TouchListWindow::Mode() const { return Style() & kViewModeMask; }

// Only the details mode shows a header, and only when kStyleNoHeader is clear.
bool TouchListWindow::HasHeader() const { return Mode() == kViewDetails && !(Style() & kStyleNoHeader); }

// Stores the parent and the control id that Notify uses; a top-level window's null menu gives id
// 0.
void TouchListWindow::OnCreate(const CREATESTRUCTW& create) {
    m_parent = create.hwndParent;
    m_id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(create.hMenu));
    RebuildFonts();
    Relayout(0);
}

// Reads the metrics for the current font and builds a bold font one border unit larger for tile
// names. If the base font cannot be read, the earlier bold font is kept.
void TouchListWindow::RebuildFonts() {
    m_metrics = SystemListMetrics(Font());
    LOGFONTW font{};
    HGDIOBJ base = Font() ? static_cast<HGDIOBJ>(Font()) : GetStockObject(DEFAULT_GUI_FONT);
    if (!GetObjectW(base, sizeof(font), &font)) return;
    font.lfWeight = FW_BOLD;
    // One border unit larger, whichever way the height is given.
    if (font.lfHeight < 0) font.lfHeight -= m_metrics.border;
    else if (font.lfHeight > 0) font.lfHeight += m_metrics.border;
    else font.lfHeight = -(m_metrics.lineHeight + m_metrics.border);
    m_boldFont.Reset(CreateFontIndirectW(&font));
}

HFONT TouchListWindow::NormalFont() const {
    return Font() ? Font() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Recomputes the layout from the client area, then restores the scroll position: to keepItem's row
// when keepItem >= 0, otherwise to the old position, clamped either way. m_inLayout makes a nested
// call return at once, including one that arrives while the bars are being updated.
void TouchListWindow::Relayout(int keepItem) {
    if (m_inLayout || !Window()) return;
    m_inLayout = true;
    const POINT old = ScrollPos();
    // Showing or hiding the window's own bars changes the client area: a second pass settles it.
    for (int pass = 0; pass < 2; ++pass) {
        RECT client;
        GetClientRect(Window(), &client);
        // A skinned vertical bar that stays shown keeps its own strip at the right; one that hides
        // itself lies over the content while it shows.
        RECT area = client;
        const DWORD extended = ExtendedStyle();
        // The skinned bar's strip is taken off the right side, never more than the area's width.
        if ((extended & kListSkinnedBars) && !(extended & kListAutoHideBars) && m_verticalBar) {
            area.right -= std::min<LONG>(static_cast<LONG>(SendMessageW(m_verticalBar, kBarGetThickness, 0, 0)),
                                         area.right - area.left);
        }
        // In details the columns are spread over the area before the layout reads their total
        // width.
        if (Mode() == kViewDetails) m_columns.Distribute(area.right - area.left);
        LayoutInput input;
        input.mode = Mode();
        input.client = area;
        input.count = m_selection.Count();
        input.headerHeight = HasHeader() ? HeaderHeight(m_metrics) : 0;
        input.columnTotal = Mode() == kViewDetails ? m_columns.TotalWidth() : 0;
        input.border = m_metrics.border;
        m_layout = ComputeLayout(input, ModeTemplate(Mode(), m_metrics));
        Scroller().SetMaximum(m_layout.maxX, m_layout.maxY);
        Scroller().SetDragLimits(m_layout.dragLimits);
        Scroller().SetView(m_layout.view);
        POINT target = old;
        // keepItem 25 with 4 items per row and cells 40 high puts row 6 at the top, so y = 240.
        if (keepItem >= 0) target.y = (keepItem / m_layout.columnsPerRow) * m_layout.cellHeight;
        Scroller().StorePosition(ClampScroll(m_layout, target));
        RECT after;
        UpdateBars();
        GetClientRect(Window(), &after);
        // The loop stops once updating the bars leaves the client area unchanged; it runs at most
        // two passes.
        if (EqualRect(&after, &client)) break;
    }
    m_inLayout = false;
    // After any layout the whole window is redrawn, without erasing.
    InvalidateRect(Window(), nullptr, FALSE);
}

// Changes the item count. With keepTop the old top item stays on top, cut to the new last item;
// otherwise the list returns to item 0. A top of 50 and a new count of 20 keep item 19.
void TouchListWindow::SetCount(int count, bool keepTop) {
    // A fling over items that changed under it would land somewhere meaningless.
    if (Scroller().IsMoving()) Scroller().Stop();
    const int top = TopItem(m_layout, ScrollPos());
    m_selection.SetCount(std::max(count, 0));
    Relayout(keepTop ? std::min(top, std::max(m_selection.Count() - 1, 0)) : 0);
}

// Changes only the bits under mask; if the style comes out the same, nothing happens. Turning the
// skinned bars on hides the window's own bars first.
void TouchListWindow::SetExtendedBits(DWORD mask, DWORD bits) {
    const DWORD old = ExtendedStyle();
    const DWORD style = (old & ~mask) | (bits & mask);
    if (style == old) return;
    SetExtendedStyle(style);
    if ((old ^ style) & kListSkinnedBars) {
        if (style & kListSkinnedBars) {
            // The window's own bars give way to the skinned ones.
            ShowScrollBar(Window(), SB_BOTH, FALSE);
            MakeSkinnedBars();
        } else {
            DestroySkinnedBars();
        }
    }
    // Without auto-hide the bars must show, so any hidden state is cleared.
    if (!(style & kListAutoHideBars)) m_barsHidden = false;
    Relayout(TopItem(m_layout, ScrollPos()));
}

// In details with columns, an item's first part spans column 0's width; otherwise it spans the
// whole cell width.
ItemParts TouchListWindow::PartsOf(int index) const {
    const int firstColumn = Mode() == kViewDetails && m_columns.Count() > 0 ? m_columns[0].width : m_layout.cellWidth;
    return ItemPartsOf(m_layout, m_metrics, CheckMode(), firstColumn, index, ScrollPos());
}

// The header is the band headerHeight tall directly above the view, stretched to the client area's
// right edge.
RECT TouchListWindow::HeaderRect() const {
    RECT rect = m_layout.view;
    RECT client;
    if (Window() && GetClientRect(Window(), &client)) rect.right = client.right;
    rect.bottom = rect.top;
    rect.top -= m_layout.headerHeight;
    return rect;
}

// Invalidates only the visible part of an item's cell; an index out of range or a cell off screen
// does nothing.
void TouchListWindow::InvalidateItem(int index) {
    if (index < 0 || index >= m_selection.Count()) return;
    RECT cell = ItemCell(m_layout, index, ScrollPos()), visible;
    if (IntersectRect(&visible, &cell, &m_layout.view)) InvalidateRect(Window(), &visible, FALSE);
}

// One rectangle from the first selected item's row to the last one's covers every selected item in
// between.
void TouchListWindow::InvalidateSelection() {
    if (!m_selection.HasSelection()) return;
    // The rows from the first selected item to the last, cut to the view.
    RECT first = ItemCell(m_layout, m_selection.First(), ScrollPos());
    RECT last = ItemCell(m_layout, m_selection.Last(), ScrollPos());
    RECT rows{m_layout.view.left, first.top, m_layout.view.right, last.bottom}, visible;
    if (IntersectRect(&visible, &rows, &m_layout.view)) InvalidateRect(Window(), &visible, FALSE);
}

// ---- Scrolling

void TouchListWindow::ScrollTo(POINT target) {
    // A fling still running is stopped first so it does not move away from the new position.
    if (Scroller().IsMoving()) Scroller().Stop();
    SetPosition(ClampScroll(m_layout, target), true);
}

// Puts the item's row at the top, no lower than maxY allows; the product is computed in 64 bits so
// a large index times the cell height cannot overflow an int.
void TouchListWindow::ScrollToItemRow(int index) {
    if (index < 0 || index >= m_selection.Count()) return;
    POINT target = ScrollPos();
    target.y = static_cast<LONG>(std::min<long long>(
        static_cast<long long>(index / m_layout.columnsPerRow) * m_layout.cellHeight, m_layout.maxY));
    ScrollTo(target);
}

void TouchListWindow::EnsureVisible(int index) {
    if (index < 0 || index >= m_selection.Count()) return;
    ScrollTo(ScrollToShow(m_layout, index, ScrollPos()));
}

// AboutToMove is accepted without a notice. Every other kind reaches the owner as kNotifyScrolling
// carrying the kind's value; the start of scrolling then shows the bars, and its end arms the hide
// timer when auto-hide is on.
bool TouchListWindow::PositionHook(POINT, PositionKind kind) {
    if (kind == PositionKind::AboutToMove) return true;
    TouchListScrolling scrolling{};
    scrolling.kind = static_cast<int32_t>(kind);
    Notify(scrolling.hdr, kNotifyScrolling);
    if (kind == PositionKind::ScrollingBegan) {
        ShowBars(true);
    } else if (kind == PositionKind::ScrollingEnded && (ExtendedStyle() & kListAutoHideBars) && Window()) {
        SetTimer(Window(), kBarHideTimer, kBarHideDelay, nullptr);
    }
    return true;
}

// A vertical value counts rows and is turned into pixels; a horizontal value is already in pixels.
// Both are clamped to the scroll range: value 10 with cells 40 high gives y = 400 when maxY allows
// it.
void TouchListWindow::ScrollAxis(int value, int, bool vertical) {
    POINT target = ScrollPos();
    if (vertical) {
        target.y = static_cast<LONG>(std::clamp<long long>(static_cast<long long>(value) * m_layout.cellHeight, 0, m_layout.maxY));
    } else {
        target.x = std::clamp(value, 0, m_layout.maxX);
    }
    SetPosition(target, true);
}

// Only kMetricScrollRect is answered, with the view; any other kind, or a null out, answers 0.
int TouchListWindow::QueryMetric(int kind, RECT* out) {
    if (kind != kMetricScrollRect || !out) return 0;
    *out = m_layout.view;
    return 1;
}

// Once the base class accepts the new position, the content is scrolled by the difference. The
// header lies outside the scrolled rectangle and is repainted only on horizontal moves.
bool TouchListWindow::SetPosition(POINT position, bool redrawNow) {
    const POINT old = ScrollPos();
    if (!TouchScrollWindow::SetPosition(position, redrawNow)) return false;
    ScrollContent(old, position, redrawNow);
    if (old.x != position.x && HasHeader()) {
        // The header pans with the columns but lies outside the scrolling rectangle.
        const RECT header = HeaderRect();
        InvalidateRect(Window(), &header, FALSE);
        if (redrawNow) UpdateWindow(Window());
    }
    UpdateBars();
    return true;
}

// ---- Notifications

LRESULT TouchListWindow::Notify(NMHDR& header, int code) {
    // Nothing is sent without a parent or after the window is gone; both cases answer 0.
    if (!m_parent || !Window()) return 0;
    header.hwndFrom = Window();
    header.idFrom = m_id;
    header.code = static_cast<UINT>(code);
    LRESULT result = 0;
    // The hook answers first. Otherwise the notice goes to the parent as WM_NOTIFY, but only if
    // the window still exists after the hook's turn.
    if (m_hook && m_hook->HookNotify(header, &result)) return result;
    if (!Window()) return 0;
    return SendMessageW(m_parent, WM_NOTIFY, m_id, reinterpret_cast<LPARAM>(&header));
}

LRESULT TouchListWindow::NotifyItem(int code, int item, POINT point, UINT newState, UINT oldState, int subItem,
                                    LPARAM lParam) {
    NMLISTVIEW record{};
    record.iItem = item;
    record.iSubItem = subItem;
    record.uNewState = newState;
    record.uOldState = oldState;
    // uChanged reports LVIF_STATE only when the two states differ.
    record.uChanged = newState != oldState ? LVIF_STATE : 0;
    record.ptAction = point;
    record.lParam = lParam;
    return Notify(record.hdr, code);
}

// Selects one item alone. An item that is already anchor, end and focus returns true with no
// notices. A non-zero answer to kNotifySelectionChanging refuses the change. The old selection is
// invalidated before the change and the new item after it, so both are repainted.
bool TouchListWindow::SelectItem(int index) {
    if (index < 0 || index >= m_selection.Count()) return false;
    if (m_selection.Anchor() == index && m_selection.End() == index && m_selection.Focus() == index) return true;
    if (NotifyItem(kNotifySelectionChanging, index, {}, LVIS_SELECTED | LVIS_FOCUSED, 0)) return false;
    if (!Window()) return false;
    InvalidateSelection();
    m_selection.Select(index);
    InvalidateItem(index);
    NotifyItem(kNotifySelectionChanged, index, {}, LVIS_SELECTED | LVIS_FOCUSED, 0);
    return true;
}

// Asks the owner for the check bit alone; if the owner leaves state untouched, it stays 0 and
// reads as unchecked.
bool TouchListWindow::IsChecked(int index) {
    TouchListItemInfo info{};
    info.info.item.mask = LVIF_STATE;
    info.info.item.iItem = index;
    info.info.item.stateMask = kCheckedState;
    Notify(info.info.hdr, kNotifyGetItem);
    return (info.info.item.state & kCheckedState) != 0;
}

// The owner must accept with a non-zero answer; only then does the checked count move by one and
// the item repaint.
void TouchListWindow::ToggleCheck(int index) {
    if (index < 0 || index >= m_selection.Count()) return;
    const bool checked = IsChecked(index);
    const UINT newState = checked ? 0 : kCheckedState;
    if (!NotifyItem(kNotifyCheckToggled, index, {}, newState, checked ? kCheckedState : 0)) return;
    m_selection.SetChecked(m_selection.Checked() + (checked ? -1 : 1));
    InvalidateItem(index);
}

// Either the answer or newCount can set the new count. A positive answer wins; otherwise newCount
// applies, and a newCount left at -1 keeps the count. An answer of 0 with newCount 0 empties the
// list. The count is set without keepTop, so the list returns to its top.
void TouchListWindow::ApplyFilterChange() {
    TouchListFilterChange change{};
    change.text = m_filter.TextOrNull();
    change.count = m_selection.Count();
    change.newCount = -1;
    const LRESULT answer = Notify(change.hdr, kNotifyFilterChanged);
    if (!Window()) return;
    const int newCount = answer > 0 ? static_cast<int>(answer) : change.newCount;
    if (newCount >= 0) SetCount(newCount, false);
    InvalidateRect(Window(), nullptr, FALSE);
}

// ---- Messages

LRESULT TouchListWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The hook sees each message that reaches here before anything else, the list-view range
    // included.
    if (m_hook) {
        LRESULT result = 0;
        if (m_hook->HookMessage(Window(), message, wParam, lParam, &result)) return result;
    }
    // A list-view message that ListViewMessage does not handle answers 0 instead of going to the
    // base class.
    if (message >= kListViewFirst && message <= kListViewLast) {
        bool handled = false;
        const LRESULT result = ListViewMessage(message, wParam, lParam, handled);
        return handled ? result : 0;
    }
    switch (message) {
    case WM_CREATE:
        OnCreate(*reinterpret_cast<const CREATESTRUCTW*>(lParam));
        return 0;
    case WM_SIZE:
        // A resize keeps the top item, then moves the skinned bars to fit the new size.
        Relayout(TopItem(m_layout, ScrollPos()));
        PlaceSkinnedBars();
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateSelection();
        // Losing the focus also stops a fling, besides repainting the selection.
        if (message == WM_KILLFOCUS && Scroller().IsMoving()) Scroller().Stop();
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS;
    case WM_SETFONT:
        // The base class handles the message first; the fonts and the layout are then rebuilt from
        // Font().
        TouchScrollWindow::WindowProc(message, wParam, lParam);
        RebuildFonts();
        Relayout(TopItem(m_layout, ScrollPos()));
        return 1;
    case WM_STYLECHANGING:
        if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
            const auto* change = reinterpret_cast<const STYLESTRUCT*>(lParam);
            // The owner is told of a mode change before the new style is written; its answer is
            // not used.
            const DWORD oldMode = change->styleOld & kViewModeMask, newMode = change->styleNew & kViewModeMask;
            if (oldMode != newMode) NotifyItem(kNotifyViewModeChanging, -1, {}, newMode, oldMode);
        }
        return 0;
    case WM_STYLECHANGED:
        if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
            // top is read from the old layout, before Relayout replaces it.
            const int top = TopItem(m_layout, ScrollPos());
            Relayout(top);
            // The new cells put the old top item elsewhere: keep it in view.
            ScrollToItemRow(top);
            InvalidateRect(Window(), nullptr, FALSE);
        }
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_CHAR:
        OnChar(static_cast<wchar_t>(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        // One notch (WHEEL_DELTA) moves three rows. A delta of 120 gives rows = -3, which scrolls
        // up by three cell heights.
        const int rows = -GET_WHEEL_DELTA_WPARAM(wParam) * 3 / WHEEL_DELTA;
        POINT target = ScrollPos();
        target.y += rows * m_layout.cellHeight;
        ScrollTo(target);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kBarHideTimer) {
            OnBarTimer();
            return 0;
        }
        break;
    case WM_DESTROY:
        // The timer and the skinned bars go with the window, and the message answers 0 here
        // without reaching the base class.
        KillTimer(Window(), kBarHideTimer);
        DestroySkinnedBars();
        return 0;
    case kMsgApplySkin: {
        auto* skin = reinterpret_cast<TouchListSkin*>(wParam);
        if (!skin) return 0;
        // The list's tables are read from the "ListControl" sections, with images loaded from the
        // shell's skin folder; the bars then receive the new colours.
        ApplySkin(*skin, "ListControl", m_tables, SkinFolderImageLoader(SkinFolder(ShellInstance())));
        SendBarColours();
        InvalidateRect(Window(), nullptr, FALSE);
        return 1;
    }
    case kMsgSelectRange: {
        const int anchor = static_cast<int>(wParam), end = static_cast<int>(lParam);
        // Both ends must be existing items. The old selection and the new range are each
        // invalidated, so both repaint.
        if (anchor < 0 || end < 0 || anchor >= m_selection.Count() || end >= m_selection.Count()) return 0;
        InvalidateSelection();
        m_selection.Select(anchor);
        m_selection.ExtendTo(end);
        InvalidateSelection();
        return 1;
    }
    case kMsgSelectionRange:
        // The end goes out through wParam when a pointer is given; the answer is the anchor.
        if (wParam) *reinterpret_cast<int*>(wParam) = m_selection.End();
        return m_selection.Anchor();
    case kMsgGetSkinColour:
        // Only the low byte of wParam picks the slot.
        return static_cast<LRESULT>(m_tables.list.Colour(static_cast<int>(wParam & 0xFF)));
    case kMsgSetSkinColour:
        if (!m_tables.list.SetColour(static_cast<int>(wParam & 0xFF), static_cast<COLORREF>(lParam))) return 0;
        InvalidateRect(Window(), nullptr, FALSE);
        return 1;
    case kMsgSetFilter:
        // Refused text answers 0. A change tells the owner and may change the count. Text equal to
        // the current filter answers 1 with no notice.
        switch (m_filter.Set(reinterpret_cast<const wchar_t*>(wParam))) {
        case FilterText::Result::Refused:
            return 0;
        case FilterText::Result::Changed:
            ApplyFilterChange();
            return 1;
        case FilterText::Result::Unchanged:
            return 1;
        }
        return 1;
    case kMsgBarCommand:
        return OnBarCommand(wParam, lParam);
    case kMsgSetIndexSource:
        // With no vertical skinned bar the source is not passed on, and the answer is 0.
        if (!m_verticalBar) return 0;
        SendMessageW(m_verticalBar, kBarSetIndexSource, 0, lParam);
        // A strip makes the bar wider.
        Relayout(TopItem(m_layout, ScrollPos()));
        return 1;
    default:
        break;
    }
    return TouchScrollWindow::WindowProc(message, wParam, lParam);
}

// handled is cleared only for messages that none of the cases handles; WindowProc then answers 0.
// For most messages wParam is read as an item or column index.
LRESULT TouchListWindow::ListViewMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    const int count = m_selection.Count();
    const int index = static_cast<int>(wParam);
    switch (message) {
    case LVM_GETITEMCOUNT:
        return count;
    case LVM_SETITEMCOUNT:
        // The top item is kept across the change of count.
        SetCount(index, true);
        return TRUE;
    case LVM_GETNEXTITEM:
        if (lParam & LVNI_FOCUSED) {
            const int focus = m_selection.Focus();
            // The focused item is found only when the search starts from a negative index and the
            // focus is a valid item; otherwise the answer is -1.
            return index < 0 && focus >= 0 && focus < count ? focus : -1;
        }
        return m_selection.Next(index);
    case LVM_GETSELECTEDCOUNT:
        return m_selection.SelectedCount(CheckMode());
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        // Only changes to LVIS_SELECTED are handled; a null item, or a mask without that bit,
        // answers FALSE.
        if (!item || !(item->stateMask & LVIS_SELECTED)) return FALSE;
        const bool select = (item->state & LVIS_SELECTED) != 0;
        if (index == -1) {
            if (select && CheckMode()) {
                // Check all: one notice for every item (iItem -1); the owner's yes checks them all.
                if (NotifyItem(kNotifyCheckToggled, -1, {}, kCheckedState, 0)) m_selection.SetChecked(count);
            } else if (select) {
                m_selection.SelectAll();
            } else {
                InvalidateSelection();
                m_selection.Clear();
            }
            InvalidateRect(Window(), nullptr, FALSE);
            return TRUE;
        }
        // For a single item only selecting is handled: clearing answers FALSE, and selecting goes
        // through SelectItem with its notices.
        if (!select) return FALSE;
        return SelectItem(index) ? TRUE : FALSE;
    }
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || index < 0 || index >= count) return FALSE;
        // rect->left on input picks which part of the item to return, as in a list view; an empty
        // part answers FALSE.
        const RECT part = ItemPart(PartsOf(index), rect->left, m_metrics.border);
        *rect = part;
        return !IsRectEmpty(&part);
    }
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info) return -1;
        const RECT header = HeaderRect();
        // A point on the header answers -2 with LVHT_NOWHERE, which tells it apart from the -1
        // that ItemAt gives off every item.
        if (HasHeader() && PtInRect(&header, info->pt)) {
            info->iItem = -2;
            info->flags = LVHT_NOWHERE;
            return -2;
        }
        info->iItem = ItemAt(m_layout, info->pt, ScrollPos());
        info->flags = info->iItem >= 0 ? LVHT_ONITEMICON : LVHT_NOWHERE;
        return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
        EnsureVisible(index);
        // Answers whether the index is an existing item; EnsureVisible scrolls only in that case.
        return index >= 0 && index < count;
    case LVM_INSERTCOLUMNW: {
        const auto* column = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!column) return -1;
        ListColumn record;
        // Only right justification is kept; centred and left both become left.
        if (column->mask & LVCF_FMT) record.format = (column->fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? 1 : 0;
        if (column->mask & LVCF_WIDTH) record.requested = column->cx;
        if ((column->mask & LVCF_TEXT) && column->pszText) record.title = column->pszText;
        if (column->mask & LVCF_SUBITEM) record.kind = column->iSubItem;
        // Insert returns the position it used, or a negative value on failure, which skips the
        // relayout.
        const int at = m_columns.Insert(index, std::move(record));
        if (at >= 0) Relayout(TopItem(m_layout, ScrollPos()));
        return at;
    }
    case LVM_SETCOLUMNW: {
        const auto* column = reinterpret_cast<const LVCOLUMNW*>(lParam);
        ListColumn* record = m_columns.Find(index);
        if (!column || !record) return FALSE;
        if (column->mask & LVCF_FMT) {
            record->format = (column->fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? 1 : 0;
            // HDF_SORTUP wins when both sort bits are set; an LVCF_FMT without either bit clears
            // the mark.
            record->sort = (column->fmt & HDF_SORTUP) ? 1 : (column->fmt & HDF_SORTDOWN) ? -1 : 0;
        }
        if ((column->mask & LVCF_TEXT) && column->pszText) record->title = column->pszText;
        if (column->mask & LVCF_SUBITEM) record->kind = column->iSubItem;
        if (column->mask & LVCF_WIDTH) m_columns.SetRequestedWidth(index, column->cx);
        Relayout(TopItem(m_layout, ScrollPos()));
        return TRUE;
    }
    case LVM_GETCOLUMNW: {
        auto* column = reinterpret_cast<LVCOLUMNW*>(lParam);
        ListColumn* record = m_columns.Find(index);
        if (!column || !record) return FALSE;
        if (column->mask & LVCF_FMT) {
            column->fmt = (record->format ? LVCFMT_RIGHT : LVCFMT_LEFT) |
                          (record->sort > 0 ? HDF_SORTUP : record->sort < 0 ? HDF_SORTDOWN : 0);
        }
        // The width answered is the requested one, not the width the layout spread the columns to.
        if (column->mask & LVCF_WIDTH) column->cx = record->requested;
        if (column->mask & LVCF_SUBITEM) column->iSubItem = record->kind;
        // The title is copied and cut to cchTextMax characters, the terminator included.
        if ((column->mask & LVCF_TEXT) && column->pszText && column->cchTextMax > 0)
            lstrcpynW(column->pszText, record->title.c_str(), column->cchTextMax);
        return TRUE;
    }
    case LVM_DELETECOLUMN:
        if (!m_columns.Delete(index)) return FALSE;
        Relayout(TopItem(m_layout, ScrollPos()));
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        // This too is the requested width.
        return m_columns.RequestedWidth(index);
    case LVM_SETCOLUMNWIDTH:
        if (!m_columns.SetRequestedWidth(index, static_cast<int>(lParam))) return FALSE;
        Relayout(TopItem(m_layout, ScrollPos()));
        return TRUE;
    case LVM_GETVIEWRECT:
        if (!lParam) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = m_layout.view;
        return TRUE;
    case LVM_GETTOPINDEX:
        // An empty list answers 0.
        return count > 0 ? TopItem(m_layout, ScrollPos()) : 0;
    case LVM_GETCOUNTPERPAGE:
        // A page holds whole rows multiplied by the items per row.
        return m_layout.rowsPerPage * m_layout.columnsPerRow;
    case LVM_GETORIGIN:
        if (!lParam) return FALSE;
        *reinterpret_cast<POINT*>(lParam) = ScrollPos();
        return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD old = ExtendedStyle();
        // A wParam of 0 means every bit, as in a list view; the answer is the style from before
        // the change.
        SetExtendedBits(wParam ? static_cast<DWORD>(wParam) : ~0u, static_cast<DWORD>(lParam));
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return ExtendedStyle();
    case LVM_SETIMAGELIST: {
        // Any slot other than LVSIL_SMALL goes to the large list. The handle is stored as given,
        // and the previous one is returned.
        HIMAGELIST& slot = wParam == LVSIL_SMALL ? m_smallImages : m_largeImages;
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(Window(), nullptr, FALSE);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL ? m_smallImages : m_largeImages);
    case LVM_REDRAWITEMS: {
        const ItemRange visible = ItemsIn(m_layout, m_layout.view, ScrollPos());
        // Only items inside both the range from wParam to lParam and the view are invalidated.
        for (int item = std::max(index, visible.first); item <= std::min(static_cast<int>(lParam), visible.last); ++item)
            InvalidateItem(item);
        return TRUE;
    }
    case LVM_UPDATE:
        // Invalidates the item's visible cell; the layout is left as it is.
        InvalidateItem(index);
        return TRUE;
    default:
        handled = false;
        return 0;
    }
}

} // namespace shell
