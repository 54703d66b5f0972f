// File-system columns: name, size, date, attributes and a hidden type column.
#include "FileSystemColumns.h"
#include "Language.h"
#include "ShellResources.h"
#include "screen/Screen.h"

namespace shell {
namespace {

// One row of the column table. A title of 0 makes GetColumn return an empty string, as the last,
// unnamed column does.
struct Column {
    UINT title; // 0: none
    int format; // 0 left, 1 right
    int width;  // at a 240-pixel screen; -1 fills the remaining width
    int kind;   // display-name kind
};

// Column order here is the index that GetColumn and GetSortText take. The width -1 of the name
// column is passed on unscaled, and the last column has width 0.
const Column kColumns[] = {{IDS_COLUMN_NAME, LVCFMT_LEFT, -1, 2},
                           {IDS_COLUMN_SIZE, LVCFMT_RIGHT, 51, 3},
                           {IDS_COLUMN_DATE, LVCFMT_RIGHT, 56, 8},
                           {IDS_COLUMN_ATTRIBUTES, LVCFMT_RIGHT, 40, 5},
                           {0, LVCFMT_LEFT, 0, 6}};
// Counts the table's rows (five here), so the range checks follow any row that is added or
// removed.
constexpr int kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);

class FileSystemColumns final : public ColumnProvider {
public:
    // Fills only the fields whose bits are set in the caller's mask. An index outside the table or
    // a null column gives E_FAIL.
    HRESULT GetColumn(int index, LVCOLUMNW* column) override {
        if (index < 0 || index >= kColumnCount || !column) return E_FAIL;
        const Column& c = kColumns[index];
        if (column->mask & kColumnFormat) column->fmt = c.format;
        // The factor is an integer division. A 480-pixel-wide screen doubles the size column from
        // 51 to 102, while a 320-pixel-wide one keeps factor 1.
        if (column->mask & kColumnWidth) column->cx = c.width < 0 ? -1 : c.width * (platform::ScreenWidth() / 240);
        if ((column->mask & kColumnText) && column->pszText && column->cchTextMax > 0) {
            if (c.title)
                common::LoadStr(c.title, column->pszText, column->cchTextMax);
            else
                column->pszText[0] = 0;
        }
        // The display-name kind travels in iOrder, so the caller reads that field as the kind, not
        // as a display order.
        if (column->mask & kColumnKind) column->iOrder = c.kind;
        return 0;
    }
    // Sort texts are consecutive string resources starting at the short or the long first id,
    // offset by the column index. The caller's buffer must hold 64 characters.
    HRESULT GetSortText(int index, wchar_t* buffer, int shortForm) override {
        if (index < 0 || index >= kColumnCount || !buffer) return -1;
        common::LoadStr((shortForm ? IDS_SORT_SHORT_FIRST : IDS_SORT_LONG_FIRST) + index, buffer, 64);
        return 0;
    }
    // The provider is one static object, so release does nothing and nothing is freed.
    HRESULT Release() override { return 0; }
};

FileSystemColumns g_columns;

} // namespace

ColumnProvider* TheFileSystemColumns() { return &g_columns; }

} // namespace shell
