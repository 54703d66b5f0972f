// The columns of the details mode: at most five, each with its requested width (-1: a share of what
// the fixed columns leave), its title, the owner's kind value and its sort mark, and the widths they
// get in a view of a given width.
#pragma once

#include "TouchListProtocol.h"

#include <string>
#include <vector>

namespace shell {

constexpr int kShareWidth = -1;

struct ListColumn {
    int format = 0;              // 0 left-aligned, 1 right-aligned
    int requested = kShareWidth; // pixels, or kShareWidth
    std::wstring title;
    int kind = 0; // kept for the owner (the display-name kind shown in the column)
    int width = 0; // what Distribute gave it
    int sort = 0;  // +1 ascending, -1 descending, 0 none: the header draws a triangle
};

class ListColumns {
  public:
    int Count() const { return static_cast<int>(m_columns.size()); }
    const ListColumn& operator[](int index) const { return m_columns[static_cast<size_t>(index)]; }
    ListColumn* Find(int index);

    // Inserts before `index` (at the end when index is past it): the index it got, or -1 when five
    // columns exist already or the index is above 4. A requested width of 0 becomes 5.
    int Insert(int index, ListColumn column);
    bool Delete(int index);
    // The requested width, 0 for a column that does not exist.
    int RequestedWidth(int index) const;
    // kShareWidth or a width of 0 or more; false for anything else or a missing column.
    bool SetRequestedWidth(int index, int width);

    // Gives each column its width for a view `viewWidth` wide: a fixed column max(requested, 5); the
    // sharing columns split what remains equally, each at least 10 (a smaller share becomes 20).
    void Distribute(int viewWidth);
    int TotalWidth() const;
    // The column under x (content coordinates from the row's left edge), -1 beyond the last.
    int ColumnAt(int x) const;
    // The column whose right edge lies within `tolerance` of x, -1 when none (the nearest wins).
    int EdgeNear(int x, int tolerance) const;
    // Left edge of a column in content coordinates.
    int Left(int index) const;

  private:
    std::vector<ListColumn> m_columns;
};

} // namespace shell
