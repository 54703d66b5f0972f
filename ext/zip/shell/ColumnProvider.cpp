// Columns: name fills the width, size and date are right-aligned and sized from the border width.
#include "ColumnProvider.h"
#include "Language.h"
#include "Resources.h"

#include <string>

namespace zipshell {
namespace {

struct Column {
    UINT title;
    int format;
    // kind is handed back in iOrder when kColumnKind is asked for.
    int widthUnits; // of the border width; -1 fills the rest
    int kind;
};
constexpr Column kColumns[] = {
    {IDS_COLUMN_NAME, LVCFMT_LEFT, -1, 2},
    {IDS_COLUMN_SIZE, LVCFMT_RIGHT, 51, 3},
    {IDS_COLUMN_DATE, LVCFMT_RIGHT, 56, 8},
    {0, LVCFMT_LEFT, 0, 6},
};

class Columns final : public ColumnProvider {
  public:
    HRESULT GetColumn(int index, LVCOLUMNW* column) override {
        // Only indices 0 to 3 are valid; the last column has no title.
        if (index < 0 || index > 3 || !column) return E_FAIL;
        const Column& c = kColumns[index];
        if (column->mask & kColumnFormat) column->fmt = c.format;
        if (column->mask & kColumnWidth)
            column->cx = c.widthUnits < 0 ? -1 : c.widthUnits * GetSystemMetrics(SM_CXBORDER);
        if ((column->mask & kColumnText) && column->pszText && column->cchTextMax > 0) {
            const std::wstring title = c.title ? ModuleString(c.title) : std::wstring();
            // At most cchTextMax - 1 characters are copied and the end is set explicitly, so a
            // long title is cut rather than left unterminated.
            wcsncpy(column->pszText, title.c_str(), column->cchTextMax - 1);
            column->pszText[column->cchTextMax - 1] = 0;
        }
        if (column->mask & kColumnKind) column->iOrder = c.kind;
        return 0;
    }
    HRESULT GetSortText(int index, wchar_t* buffer, int shortForm) override {
        if (index < 0 || index > 2 || !buffer) return E_FAIL;
        // The sort texts have consecutive identifiers, so index 2 in short form loads
        // IDS_SORT_SHORT_NAME + 2, the date text.
        const std::wstring text = ModuleString((shortForm ? IDS_SORT_SHORT_NAME : IDS_SORT_LONG_NAME) + index);
        wcsncpy(buffer, text.c_str(), 32);
        // The caller's buffer must hold 33 characters.
        buffer[32] = 0;
        return 0;
    }
    // The provider is a static object, so Release frees nothing.
    HRESULT Release() override { return 0; }
};

Columns g_columns;

} // namespace

ColumnProvider* TheColumnProvider() { return &g_columns; }

std::wstring ModuleString(UINT id) {
    wchar_t text[256];
    return common::LoadStr(id, text, 256);
}

} // namespace zipshell
