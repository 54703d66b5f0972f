// The touch list's scroll bars: the window's own, or the two skinned bars laid over the right and
// bottom edges of the view (extended style kListSkinnedBars). The vertical bar counts rows, the
// horizontal one pixels. With kListAutoHideBars the bars hide kBarHideDelay after scrolling stops
// and show again when it starts.
#include "TouchListWindow.h"

#include "scrollbar/SkinnedBar.h"

#include <algorithm>

namespace shell {

namespace {

constexpr UINT kVerticalBarId = 1;
constexpr UINT kHorizontalBarId = 2;

} // namespace

void TouchListWindow::MakeSkinnedBars() {
    if (!Window()) return;
    if (!m_verticalBar) m_verticalBar = CreateSkinnedBar(Window(), true, kVerticalBarId);
    if (!m_horizontalBar) m_horizontalBar = CreateSkinnedBar(Window(), false, kHorizontalBarId);
    SendBarColours();
}

void TouchListWindow::DestroySkinnedBars() {
    if (m_verticalBar) DestroyWindow(m_verticalBar);
    if (m_horizontalBar) DestroyWindow(m_horizontalBar);
    m_verticalBar = m_horizontalBar = nullptr;
}

void TouchListWindow::SendBarColours() {
    if (m_verticalBar) SendMessageW(m_verticalBar, kBarSetColours, 0, reinterpret_cast<LPARAM>(&m_tables.verticalBar));
    if (m_horizontalBar)
        SendMessageW(m_horizontalBar, kBarSetColours, 0, reinterpret_cast<LPARAM>(&m_tables.horizontalBar));
}

void TouchListWindow::UpdateBars() {
    if (m_updatingBars || !Window()) return;
    m_updatingBars = true;
    const POINT position = ScrollPos();
    SCROLLINFO vertical{sizeof(vertical), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(m_layout.rows - 1, 0),
                        static_cast<UINT>(m_layout.rowsPerPage), position.y / m_layout.cellHeight, 0};
    SCROLLINFO horizontal{sizeof(horizontal), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 1, 0, 0};
    if (m_layout.maxX > 0) {
        horizontal.nMax = m_layout.contentWidth - 1;
        horizontal.nPage = static_cast<UINT>(std::max(m_layout.ViewWidth(), 1));
        horizontal.nPos = position.x;
    }
    if (ExtendedStyle() & kListSkinnedBars) {
        if (m_verticalBar) SendMessageW(m_verticalBar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&vertical));
        if (m_horizontalBar)
            SendMessageW(m_horizontalBar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&horizontal));
        PlaceSkinnedBars();
    } else if (!m_barsHidden) {
        // A range within the page hides the window's own bar.
        if (m_layout.rows <= m_layout.rowsPerPage) vertical.nMax = 0, vertical.nPage = 1;
        SetOwnBar(SB_VERT, vertical);
        SetOwnBar(SB_HORZ, horizontal);
    }
    m_updatingBars = false;
}

void TouchListWindow::SetOwnBar(int bar, const SCROLLINFO& info) {
    // Drawing the window's own bar costs more than drawing a page of the list, and over a long list
    // a row's scroll seldom moves the thumb: a new position alone redraws the bar only when its
    // thumb moved.
    SCROLLINFO old{sizeof(old), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    const bool known = GetScrollInfo(Window(), bar, &old) != FALSE;
    // A hidden bar (auto-hidden, or not needed so far) is set in full: that shows it when needed.
    const DWORD shown = static_cast<DWORD>(GetWindowLongW(Window(), GWL_STYLE)) & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL);
    const bool sameRange =
        shown && known && old.nMin == info.nMin && old.nMax == info.nMax && old.nPage == info.nPage;
    const LONG object = bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL;
    SCROLLBARINFO before{};
    before.cbSize = sizeof(before);
    if (!sameRange || !GetScrollBarInfo(Window(), object, &before)) {
        SetScrollInfo(Window(), bar, &info, TRUE);
        // An unchanged range does not bring back a bar that was hidden on purpose.
        const bool needed = info.nMax - info.nMin + 1 > static_cast<int>(info.nPage);
        if (!shown && needed) ShowScrollBar(Window(), bar, TRUE);
        return;
    }
    SetScrollInfo(Window(), bar, &info, FALSE);
    SCROLLBARINFO after{};
    after.cbSize = sizeof(after);
    if (!GetScrollBarInfo(Window(), object, &after) || after.xyThumbTop != before.xyThumbTop ||
        after.xyThumbBottom != before.xyThumbBottom) {
        SCROLLINFO position{sizeof(position), SIF_POS, 0, 0, 0, info.nPos, 0};
        SetScrollInfo(Window(), bar, &position, TRUE);
    }
}

void TouchListWindow::PlaceSkinnedBars() {
    if (!Window() || !(ExtendedStyle() & kListSkinnedBars)) return;
    const RECT& view = m_layout.view;
    const bool showVertical = !m_barsHidden && m_layout.maxY > 0 && m_verticalBar;
    const bool showHorizontal = !m_barsHidden && m_layout.maxX > 0 && m_horizontalBar;
    const int across = m_verticalBar ? static_cast<int>(SendMessageW(m_verticalBar, kBarGetThickness, 0, 0)) : 0;
    const int down = m_horizontalBar ? static_cast<int>(SendMessageW(m_horizontalBar, kBarGetThickness, 0, 0)) : 0;
    RECT client;
    GetClientRect(Window(), &client);
    // Beside the view when the layout left room for it, else over the view's right edge.
    const int left = view.right + across <= client.right ? view.right : view.right - across;
    if (m_verticalBar) {
        const int bottom = view.bottom - (showHorizontal ? down : 0);
        SetWindowPos(m_verticalBar, HWND_TOP, left, view.top, across, std::max<int>(bottom - view.top, 0),
                     SWP_NOACTIVATE | (showVertical ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
    if (m_horizontalBar) {
        const int right = view.right - (showVertical ? across : 0);
        SetWindowPos(m_horizontalBar, HWND_TOP, view.left, view.bottom - down, std::max<int>(right - view.left, 0), down,
                     SWP_NOACTIVATE | (showHorizontal ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
}

void TouchListWindow::ShowBars(bool show) {
    if (show == !m_barsHidden) return;
    if (show) {
        m_barsHidden = false;
        UpdateBars();
        return;
    }
    m_barsHidden = true;
    if (ExtendedStyle() & kListSkinnedBars) PlaceSkinnedBars();
    else ShowScrollBar(Window(), SB_BOTH, FALSE);
}

void TouchListWindow::OnBarTimer() {
    // A finger still on the list or on a bar keeps them; the timer asks again later.
    if (GetCapture() == Window()) return;
    if (m_verticalBar && SendMessageW(m_verticalBar, kBarIsTouched, 0, 0)) return;
    if (m_horizontalBar && SendMessageW(m_horizontalBar, kBarIsTouched, 0, 0)) return;
    KillTimer(Window(), kBarHideTimer);
    if (ExtendedStyle() & kListAutoHideBars) ShowBars(false);
}

LRESULT TouchListWindow::OnBarCommand(WPARAM wParam, LPARAM lParam) {
    auto* record = reinterpret_cast<BarRecord*>(wParam);
    if (lParam == kBarTouchEnded) {
        if (ExtendedStyle() & kListAutoHideBars) SetTimer(Window(), kBarHideTimer, kBarHideDelay, nullptr);
        return 0;
    }
    ShowBars(true);
    const auto bits = static_cast<uint32_t>(lParam);
    const uint32_t region = bits & kRegionMask;
    const bool horizontal = (bits & kBarHorizontal) != 0;
    POINT target = ScrollPos();
    switch (region) {
    case kRegionBefore:
        (horizontal ? target.x : target.y) = 0;
        ScrollTo(target);
        return 0;
    case kRegionAfter:
        (horizontal ? target.x : target.y) = horizontal ? m_layout.maxX : m_layout.maxY;
        ScrollTo(target);
        return 0;
    case kRegionItem:
        if (record) ScrollToItemRow(record->first);
        return 0;
    default:
        break;
    }
    if (!record) return 0;
    if (horizontal && region == kRegionPercent) {
        target.x = static_cast<LONG>(static_cast<long long>(std::clamp(record->second, 0, 100)) * m_layout.maxX / 100);
        ScrollTo(target);
        return 0;
    }
    TouchListPositionQuery query{};
    query.values[0] = record->first;
    query.values[1] = record->second;
    query.request = bits;
    const auto answer = static_cast<int>(Notify(query.hdr, kNotifyPositionQuery));
    if (!Window() || answer < 0 || answer >= m_selection.Count()) return 0;
    if (region == kRegionPercent) {
        // The owner's label (a size, a date) goes back for the bar's bubble.
        record->first = query.values[0];
        record->second = query.values[1];
    }
    ScrollToItemRow(answer);
    return 0;
}

} // namespace shell
