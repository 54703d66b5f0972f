// The selection of the touch list: one contiguous range (anchor and end, -1 when nothing is
// selected), the focused item, and in check mode the number of checked items (the checks themselves
// live with the owner). Every answer stays inside the items that exist.
#pragma once

namespace shell {

class ListSelection {
  public:
    int Anchor() const { return m_anchor; }
    int End() const { return m_end; }
    int Focus() const { return m_focus; }
    int Count() const { return m_count; }
    int Checked() const { return m_checked; }
    bool HasSelection() const { return m_anchor >= 0; }
    int First() const { return m_anchor < m_end ? m_anchor : m_end; }
    int Last() const { return m_anchor < m_end ? m_end : m_anchor; }
    bool IsSelected(int index) const { return HasSelection() && index >= First() && index <= Last(); }
    // The number of selected items; in check mode the checked ones, or 1 when none is checked but
    // an item has the focus.
    int SelectedCount(bool checkMode) const;

    // LVM_GETNEXTITEM: from -1 the first selected item; otherwise after + 1 when that item is
    // selected too. -1 when there is none.
    int Next(int after) const;

    // One item becomes the selection and the focus; false for an index outside the items.
    bool Select(int index);
    // The range from the anchor to `end` (a drag across items); the focus follows the end.
    bool ExtendTo(int end);
    void SelectAll();
    void Clear();
    void SetChecked(int checked);
    // A new item count: the selection is cut to the items that remain (cleared when none of it
    // does), the focus and the checked count likewise.
    void SetCount(int count);

  private:
    int m_count = 0;
    int m_anchor = -1;
    int m_end = -1;
    int m_focus = -1;
    int m_checked = 0;
};

} // namespace shell
