// Selection rules of the touch list.
#include "ListSelection.h"

#include <algorithm>

namespace shell {

int ListSelection::SelectedCount(bool checkMode) const {
    if (checkMode) return m_checked > 0 ? m_checked : (m_focus >= 0 ? 1 : 0);
    return HasSelection() ? Last() - First() + 1 : 0;
}

int ListSelection::Next(int after) const {
    if (!HasSelection()) return -1;
    if (after < 0) return First() < m_count ? First() : -1;
    // Only a next item that is itself selected and exists: the last selected item has no next.
    const long long next = static_cast<long long>(after) + 1;
    return next >= First() && next <= Last() && next < m_count ? static_cast<int>(next) : -1;
}

bool ListSelection::Select(int index) {
    if (index < 0 || index >= m_count) return false;
    m_anchor = m_end = m_focus = index;
    return true;
}

bool ListSelection::ExtendTo(int end) {
    if (end < 0 || end >= m_count) return false;
    if (m_anchor < 0) m_anchor = end;
    m_end = m_focus = end;
    return true;
}

void ListSelection::SelectAll() {
    if (m_count <= 0) return Clear();
    m_anchor = 0;
    m_end = m_count - 1;
    if (m_focus < 0) m_focus = 0;
}

void ListSelection::Clear() { m_anchor = m_end = -1; }

void ListSelection::SetChecked(int checked) { m_checked = std::clamp(checked, 0, m_count); }

void ListSelection::SetCount(int count) {
    m_count = std::max(count, 0);
    if (HasSelection()) {
        if (First() >= m_count) {
            Clear();
        } else {
            // The part that remains stays selected, with its anchor where it was when it still exists.
            m_anchor = std::min(m_anchor, m_count - 1);
            m_end = std::min(m_end, m_count - 1);
        }
    }
    if (m_focus >= m_count) m_focus = m_count - 1;
    m_checked = std::min(m_checked, m_count);
}

} // namespace shell
