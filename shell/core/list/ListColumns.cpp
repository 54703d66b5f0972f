// Columns of the details mode.
#include "ListColumns.h"

#include <algorithm>
#include <stdlib.h>

namespace shell {

namespace {
constexpr int kMinFixedWidth = 5;
constexpr int kMinShare = 10;
constexpr int kSmallShareWidth = 20;
} // namespace

ListColumn* ListColumns::Find(int index) {
    return index >= 0 && index < Count() ? &m_columns[static_cast<size_t>(index)] : nullptr;
}

int ListColumns::Insert(int index, ListColumn column) {
    // An index of 5 or more is refused even while fewer columns exist; an index only past the
    // current end appends.
    if (index < 0 || index >= kMaxColumns || Count() >= kMaxColumns) return -1;
    if (column.requested == 0) column.requested = kMinFixedWidth;
    // Any negative request, not only kShareWidth, becomes a sharing column.
    if (column.requested < 0) column.requested = kShareWidth;
    index = std::min(index, Count());
    m_columns.insert(m_columns.begin() + index, std::move(column));
    return index;
}

bool ListColumns::Delete(int index) {
    if (index < 0 || index >= Count()) return false;
    m_columns.erase(m_columns.begin() + index);
    return true;
}

int ListColumns::RequestedWidth(int index) const {
    return index >= 0 && index < Count() ? m_columns[static_cast<size_t>(index)].requested : 0;
}

bool ListColumns::SetRequestedWidth(int index, int width) {
    ListColumn* column = Find(index);
    // Widths below -1 are refused. A width of 0 is accepted here, though Insert turns 0 into 5 and
    // Distribute still lays it out as 5.
    if (!column || width < kShareWidth) return false;
    column->requested = width;
    return true;
}

void ListColumns::Distribute(int viewWidth) {
    int fixed = 0, sharing = 0;
    for (const ListColumn& column : m_columns) {
        if (column.requested >= 0) {
            fixed += std::max(column.requested, kMinFixedWidth);
        } else {
            ++sharing;
        }
    }
    // Example: in a view 240 wide, fixed requests of 100 and 3 (counted as 5) leave 135, so two
    // sharing columns get 67 each.
    int share = sharing ? (viewWidth - fixed) / sharing : 0;
    // A share below 10 becomes 20. This includes a negative share when the fixed columns overfill
    // the view.
    if (share < kMinShare) share = kSmallShareWidth;
    for (ListColumn& column : m_columns) {
        column.width = column.requested >= 0 ? std::max(column.requested, kMinFixedWidth) : share;
    }
}

int ListColumns::TotalWidth() const {
    int total = 0;
    for (const ListColumn& column : m_columns) total += column.width;
    return total;
}

int ListColumns::Left(int index) const {
    int left = 0;
    // An index past the last column gives the total width.
    for (int i = 0; i < index && i < Count(); ++i) left += m_columns[static_cast<size_t>(i)].width;
    return left;
}

int ListColumns::ColumnAt(int x) const {
    if (x < 0) return -1;
    int right = 0;
    for (int i = 0; i < Count(); ++i) {
        right += m_columns[static_cast<size_t>(i)].width;
        if (x < right) return i;
    }
    return -1;
}

int ListColumns::EdgeNear(int x, int tolerance) const {
    // Starting one past the tolerance accepts distances up to the tolerance itself. The strict
    // comparison below keeps the leftmost edge on a tie.
    int best = -1, bestDistance = tolerance + 1, right = 0;
    for (int i = 0; i < Count(); ++i) {
        right += m_columns[static_cast<size_t>(i)].width;
        const int distance = abs(x - right);
        if (distance < bestDistance) best = i, bestDistance = distance;
    }
    return best;
}

} // namespace shell
