// The touch list's input: gestures of the finger (taps select, check or open, a hold asks for the
// context menu, a drag on a header boundary resizes the column, swipes scroll), arrow keys and
// type-to-filter.
#include "TouchListWindow.h"

#include <algorithm>

namespace shell {

// A press always goes to OnPress. After that a column resize, and then a range drag, takes every
// later phase of the gesture; only when neither is active do the scroller and the tap, double-tap
// and hold handling see it.
uint32_t TouchListWindow::OnGesture(GestureEvent& event) {
    const uint32_t phase = GesturePhase(event.flags);
    if (phase == kGesturePress) return OnPress(event);

    if (m_resizeColumn >= 0) {
        ResizeColumnTo(event.current.x);
        if (phase == kGestureEnd) m_resizeColumn = -1;
        return 0;
    }

    // Needs drag-select, a press that landed on an item, a purely sideways swipe and no free
    // panning; when SelectItem refuses the item, the swipe falls through and scrolls.
    if (phase == kGestureSwipeStart && (ExtendedStyle() & kListDragSelects) && m_pressItem >= 0 &&
        (event.flags & kGestureHorizontal) && !(event.flags & kGestureVertical) &&
        !(ExtendedStyle() & kListFreePanning)) {
        // Sideways from an item: the finger selects from there instead of scrolling.
        m_rangeDrag = SelectItem(m_pressItem);
        if (m_rangeDrag) return 0;
    }
    if (m_rangeDrag) {
        const int item = ItemAt(m_layout, event.current, ScrollPos());
        // A move that stays on the current end item redraws nothing; invalidating before and after
        // extending repaints both the old and the new range.
        if (item >= 0 && item != m_selection.End()) {
            InvalidateSelection();
            m_selection.ExtendTo(item);
            InvalidateSelection();
        }
        if (phase == kGestureEnd) {
            m_rangeDrag = false;
            NotifyItem(kNotifyRangeDragged, m_selection.End(), event.current, 0, 0, 0, m_selection.Anchor());
        }
        return 0;
    }

    // The scroller sees every release: one that stopped an overscrolled fling still bounces back.
    const uint32_t answer = Scroller().OnGesture(event);
    // Taps and holds act only on the end phase, and nothing more happens once the window is gone.
    if (phase != kGestureEnd || !Window()) return answer;
    const POINT point = event.current;
    switch (event.flags & kGestureBits) {
    case kGestureTap:
        OnTap(point);
        break;
    case kGestureDoubleTap: {
        if (Scroller().PressStoppedMovement()) break;
        const int item = ItemAt(m_layout, point, ScrollPos());
        if (item >= 0 && SelectItem(item)) NotifyItem(kNotifyOpen, item, point);
        break;
    }
    case kGestureLongPress: // held without the platform's recogniser seeing a hold (it moved a little)
    case kGestureTapAndHold: {
        if (ExtendedStyle() & kListNoContextMenu) break;
        const int item = ItemAt(m_layout, point, ScrollPos());
        // A hold on an unselected item selects it first, while a hold on a selected one keeps the
        // selection as it is; a hold on empty space still notifies, with item -1, in screen
        // coordinates.
        if (item >= 0 && !m_selection.IsSelected(item)) SelectItem(item);
        POINT screen = point;
        ClientToScreen(Window(), &screen);
        NotifyItem(kNotifyContextMenu, item, screen);
        break;
    }
    default:
        break;
    }
    return answer;
}

uint32_t TouchListWindow::OnPress(GestureEvent& event) {
    // The scroller's press stops a fling or bounce where it is.
    uint32_t wanted = Scroller().OnGesture(event);
    const POINT point = event.current;
    // Remembered for a later sideways swipe that starts a range drag.
    m_pressItem = ItemAt(m_layout, point, ScrollPos());
    m_resizeColumn = -1;
    m_rangeDrag = false;
    const RECT header = HeaderRect();
    if (HasHeader() && !(Style() & kStyleFixedHeader) && PtInRect(&header, point)) {
        const int x = point.x - m_layout.view.left + ScrollPos().x;
        const int edge = m_columns.EdgeNear(x, 10 * m_metrics.border);
        if (edge >= 0) {
            m_resizeColumn = edge;
            // Keeps the finger's distance from the column's right edge: with left 100 and width
            // 80, a press at content x 183 gives offset 3, and a finger later at 203 makes the
            // width 203 - 3 - 100 = 100.
            m_resizeOffset = x - (m_columns.Left(edge) + m_columns[edge].width);
            // Answering with a raw drag alone keeps the scroller from panning while the column is
            // resized.
            return kGestureRawDrag;
        }
    }
    const DWORD style = ExtendedStyle();
    // Columns wider than the view pan sideways; a range drag goes sideways too.
    if ((Mode() == kViewDetails && m_layout.maxX > 0) || (style & kListDragSelects)) wanted |= kGestureHorizontal;
    if (style & kListTapOnlySelects) wanted |= kGestureDoubleTap;
    if (style & kListNoContextMenu) wanted &= ~kGestureLongPress;
    else wanted |= kGestureTapAndHold;
    return wanted;
}

void TouchListWindow::OnTap(POINT point) {
    // The tap that stops a fling does nothing else.
    if (Scroller().PressStoppedMovement()) return;
    const RECT header = HeaderRect();
    if (HasHeader() && PtInRect(&header, point)) {
        if (Style() & kStyleFixedHeader) return;
        const int column = m_columns.ColumnAt(point.x - m_layout.view.left + ScrollPos().x);
        if (column >= 0) NotifyItem(kNotifyColumnClick, -1, point, 0, 0, column);
        return;
    }
    const int item = ItemAt(m_layout, point, ScrollPos());
    if (item < 0) return;
    // Taken before SelectItem changes the selection: a tap while more than one item was selected
    // selects but sends no tap notification.
    const bool several = m_selection.HasSelection() && m_selection.First() != m_selection.Last();
    if (!SelectItem(item) || !Window()) return;
    if (CheckMode()) {
        ToggleCheck(item);
    } else if (!several && !(ExtendedStyle() & kListTapOnlySelects)) {
        NotifyItem(kNotifyTap, item, point);
    }
}

void TouchListWindow::ResizeColumnTo(int x) {
    if (m_resizeColumn < 0 || m_resizeColumn >= m_columns.Count()) return;
    const int contentX = x - m_layout.view.left + ScrollPos().x;
    // Never narrower than 1 pixel, whatever way the finger goes.
    const int width = std::max(contentX - m_resizeOffset - m_columns.Left(m_resizeColumn), 1);
    // Skips an unchanged width only when a requested width is already set; a column without one
    // (negative) gets it even at the same width.
    if (width == m_columns[m_resizeColumn].width && m_columns.RequestedWidth(m_resizeColumn) >= 0) return;
    m_columns.SetRequestedWidth(m_resizeColumn, width);
    // Relayout keeps the current top item in place while the columns change.
    Relayout(TopItem(m_layout, ScrollPos()));
    UpdateWindow(Window());
}

void TouchListWindow::OnKeyDown(UINT key, LPARAM flags) {
    // Bit 30 of the key flags is the key's previous state, set when the keyboard repeats the key.
    const bool repeated = (flags & (1 << 30)) != 0;
    const int focus = m_selection.Focus();
    if (key == VK_RETURN) {
        if (CheckMode()) {
            ToggleCheck(focus);
            return;
        }
        const int item = m_selection.Anchor();
        // Enter acts only on a selection of one item (anchor equal to end), and only when that
        // item's cell is at least partly inside the view.
        if (!m_selection.HasSelection() || m_selection.Anchor() != m_selection.End()) return;
        RECT cell = ItemCell(m_layout, item, ScrollPos()), visible;
        if (IntersectRect(&visible, &cell, &m_layout.view)) NotifyItem(kNotifyEnter, item);
        return;
    }
    if (key != VK_UP && key != VK_DOWN && key != VK_LEFT && key != VK_RIGHT) return;
    // A held arrow key may move more than one item at a time, as m_keyRepeat decides.
    const int step = m_keyRepeat.Step(repeated);
    const KeyMove move = ArrowTarget(key, focus, m_layout, step, repeated);
    if (move.goToParent) NotifyItem(kNotifyGoToParent, -1);
    if (move.target >= 0 && Window() && SelectItem(move.target)) EnsureVisible(move.target);
}

void TouchListWindow::OnChar(wchar_t character) {
    // ApplyFilterChange runs only when the typed character actually changed the filter text.
    if (m_filter.Type(character, (ExtendedStyle() & kListFilterOnlyWhenActive) != 0) == FilterText::Result::Changed)
        ApplyFilterChange();
}

} // namespace shell
