// Drawing the touch list: the background, the header, each item that meets the update rectangles
// (its fill, check box, icon and labels with the filter's match), and the no-matches text. Painted
// straight into the paint context: only the parts the update rectangles name are drawn, which keeps
// a scroll by a row down to one row of owner requests.
#include "TouchListWindow.h"

#include "Language.h"
#include "ShellResources.h"
#include "SkinPaint.h"

#include <algorithm>

namespace shell {

namespace {

// The format for single-line texts: centred vertically, cut with an ellipsis at the end, and with
// '&' drawn as itself rather than taken as an accelerator prefix.
constexpr UINT kLineFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;

// True when the rectangle overlaps at least one of the count rectangles; with count 0 it is always
// false.
bool MeetsAny(const RECT& rect, const RECT* rects, size_t count) {
    RECT common;
    for (size_t i = 0; i < count; ++i)
        if (IntersectRect(&common, &rect, &rects[i])) return true;
    return false;
}

// Width in pixels of the first length characters in the DC's current font; a length of zero or
// less skips the call and gives 0 from the zeroed size.
int TextWidth(HDC dc, const wchar_t* text, int length) {
    SIZE size{};
    if (length > 0) GetTextExtentPoint32W(dc, text, length, &size);
    return size.cx;
}

} // namespace

// Asks the owner for one item's text in one column through kNotifyGetItem. With everything set it
// also asks for the image and, in check mode, the check bit, and it takes the match and thumbnail
// fields the owner left. The text is copied into data, so the owner's own pointer only has to last
// until the notification returns.
TouchListWindow::ItemData TouchListWindow::FetchItem(int index, int column, bool everything) {
    ItemData data;
    wchar_t buffer[kItemTextChars] = L"";
    TouchListItemInfo info{};
    LVITEMW& item = info.info.item;
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = kItemTextChars;
    // iImage starts at -1, so an owner that sets no image leaves a value PaintItem takes as no
    // image.
    item.iImage = -1;
    if (everything) {
        item.mask |= LVIF_IMAGE;
        if (CheckMode()) {
            item.mask |= LVIF_STATE;
            item.stateMask = kCheckedState;
        }
    }
    Notify(info.info.hdr, kNotifyGetItem);
    // The owner may have pointed pszText at its own text instead of filling the buffer.
    const wchar_t* text = item.pszText ? item.pszText : buffer;
    // Puts a terminator in the last slot in case the owner filled all cchTextMax characters
    // without one.
    if (text == buffer) buffer[kItemTextChars - 1] = L'\0';
    data.text = text;
    // The details and tiles lines need only the column text.
    if (!everything) return data;
    data.image = item.iImage;
    data.checked = (item.state & kCheckedState) != 0;
    const int length = static_cast<int>(data.text.size());
    // A match is kept only when it starts inside the text, and its length is cut at the text's
    // end: for a 5-character name, matchStart 3 and matchLength 4 become a length of 2. An empty
    // name never keeps a match.
    if (info.matchLength > 0 && info.matchStart >= 0 && info.matchStart < length) {
        data.matchStart = info.matchStart;
        data.matchLength = std::min(info.matchLength, length - info.matchStart);
    }
    data.thumbnail = info.thumbnail;
    return data;
}

// Paints only what the update rectangles cover: the background under each one, the header when it
// meets one, and each item whose cell meets one. bounds is their union and is used only to narrow
// the range of item indexes to test.
void TouchListWindow::Paint(HDC dc, const RECT* rects, size_t count) {
    SelectedObject font(dc, NormalFont());
    SetBkMode(dc, TRANSPARENT);
    // bounds starts empty, and UnionRect with an empty rectangle gives the other one, so the first
    // update rectangle seeds it.
    RECT bounds{};
    for (size_t i = 0; i < count; ++i) {
        PaintSkinSlot(dc, rects[i], m_tables.list, listslot::kBackground);
        UnionRect(&bounds, &bounds, &rects[i]);
    }
    if (HasHeader() && MeetsAny(HeaderRect(), rects, count)) PaintHeader(dc);
    // With no items, the only thing drawn is the notice that an active filter matches nothing.
    if (m_selection.Count() == 0) {
        if (m_filter.Active()) PaintNoMatches(dc);
        return;
    }
    const ItemRange items = ItemsIn(m_layout, bounds, ScrollPos());
    // The clip to the view keeps item drawing off the header and the margins; saving the DC lets
    // that clip be undone in one step.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, m_layout.view.left, m_layout.view.top, m_layout.view.right, m_layout.view.bottom);
    for (int index = items.first; index <= items.last; ++index) {
        // Items in the range whose cells miss every update rectangle cause no owner requests.
        if (!MeetsAny(ItemCell(m_layout, index, ScrollPos()), rects, count)) continue;
        PaintItem(dc, index);
        if (!Window()) break; // the owner broke the contract and destroyed the list
    }
    RestoreDC(dc, saved);
}

// Draws the header band: the skin background, a darker line along the bottom, then for each column
// in sight a separator, its title and, when the column is sorted, a triangle.
void TouchListWindow::PaintHeader(HDC dc) {
    const RECT header = HeaderRect();
    const int b = m_metrics.border;
    PaintSkinSlot(dc, header, m_tables.header, listslot::kBackground);
    const COLORREF background = m_tables.header.Colour(listslot::kBackground);
    // The bottom line and the separators use the background colour passed through ScaleColour, not
    // a skin slot of their own.
    const COLORREF line = ScaleColour(background, 0.7);
    FillSolid(dc, {header.left, header.bottom - b, header.right, header.bottom}, line);
    const COLORREF text = m_tables.header.Colour(listslot::kText);
    SetTextColor(dc, text);
    const int scrollX = ScrollPos().x;
    for (int i = 0; i < m_columns.Count(); ++i) {
        const ListColumn& column = m_columns[i];
        // Column offsets are in content coordinates; subtracting the horizontal scroll makes the
        // header pan with the rows.
        const int left = header.left + m_columns.Left(i) - scrollX;
        const int right = left + column.width;
        // Columns lying wholly left or right of the header are skipped.
        if (right < header.left || left > header.right) continue;
        FillSolid(dc, {right - b, header.top + 2 * b, right, header.bottom - 2 * b}, line);
        const int mark = 3 * b; // half the sort triangle's width
        // A sorted column's title gives up room on the right for the triangle (2 * mark) and a gap
        // (2 * b), so its ellipsis stops before the mark: with b = 1 the title ends 10 pixels left
        // of the column's right edge.
        RECT title{left + 2 * b, header.top, right - 2 * b - (column.sort ? 2 * mark + 2 * b : 0), header.bottom};
        DrawTextW(dc, column.title.c_str(), static_cast<int>(column.title.size()), &title,
                  kLineFormat | (column.format ? DT_RIGHT : DT_LEFT));
        if (column.sort == 0) continue;
        // The sort mark: a triangle pointing up for ascending, down for descending.
        const int cx = right - 2 * b - mark, cy = (header.top + header.bottom) / 2;
        const int half = std::max(mark / 2, 1);
        POINT points[3];
        if (column.sort > 0) {
            points[0] = {cx - mark, cy + half};
            points[1] = {cx + mark, cy + half};
            points[2] = {cx, cy - half};
        } else {
            points[0] = {cx - mark, cy - half};
            points[1] = {cx + mark, cy - half};
            points[2] = {cx, cy + half};
        }
        // A brush and a pen are made for each sorted column. Objects are destroyed in the reverse
        // of their declaration order, so each one is deselected from the DC before it is deleted.
        UniqueBrush brush(CreateSolidBrush(text));
        UniquePen pen(CreatePen(PS_SOLID, 1, text));
        SelectedObject usedBrush(dc, brush.Get());
        SelectedObject usedPen(dc, pen.Get());
        Polygon(dc, points, 3);
    }
}

// Draws one item. It picks the fill slot, lets the owner change the fill and text colours, then
// draws the check box, the picture, and the labels that suit the mode.
void TouchListWindow::PaintItem(HDC dc, int index) {
    const ItemParts parts = PartsOf(index);
    const DWORD mode = Mode();
    const bool selected = m_selection.IsSelected(index);
    int fillSlot = listslot::kBackground;
    if (selected) {
        // A selected item uses the focused slot only while the list itself holds the keyboard
        // focus; WM_SETFOCUS and WM_KILLFOCUS invalidate the selection so that it is repainted.
        fillSlot = GetFocus() == Window() ? listslot::kFocused : listslot::kUnfocused;
    } else if ((ExtendedStyle() & kListStripes) && (mode == kViewDetails || mode == kViewTiles)) {
        // Stripes go by row, not by item: with 3 items per row, items 0 to 2 get kRow and items 3
        // to 5 get kStripedRow.
        fillSlot = (index / m_layout.columnsPerRow) % 2 ? listslot::kStripedRow : listslot::kRow;
    }
    COLORREF text = m_tables.list.Colour(selected ? listslot::kSelectedText : listslot::kText);
    bool filled = false;
    if (Style() & kStyleOwnerFill) {
        TouchListItemFill fill{};
        fill.dc = dc;
        fill.item = index;
        fill.rect = parts.cell;
        fill.fill = m_tables.list.Colour(fillSlot);
        fill.text = text;
        const COLORREF proposed = fill.fill;
        Notify(fill.hdr, kNotifyItemFill);
        // The cell is filled by hand only when the owner left a non-zero colour different from the
        // proposed one; otherwise the skin slot paints it.
        if (fill.fill != 0 && fill.fill != proposed) {
            FillSolid(dc, parts.cell, fill.fill);
            filled = true;
        }
        // For the text colour any non-zero value the owner leaves is taken, including the proposed
        // one unchanged.
        if (fill.text != 0) text = fill.text;
    }
    if (!filled) PaintSkinSlot(dc, parts.cell, m_tables.list, fillSlot);

    ItemData item = FetchItem(index, 0, true);
    if (CheckMode()) PaintCheckBox(dc, parts.check, item.checked, text);

    // The picture: a thumbnail scaled into the icon rectangle, else the image of the mode's list.
    const RECT& icon = parts.icon;
    // The thumbnail is scaled by the smaller of the two ratios, so it fits the icon box without
    // distortion, and is then centred. A 200x100 bitmap in a 64x64 box scales by 0.32 to 64x32 and
    // is drawn 16 pixels down from the box's top.
    if (mode == kViewThumbnails && item.thumbnail) {
        BITMAP bitmap{};
        if (GetObjectW(item.thumbnail, sizeof(bitmap), &bitmap) && bitmap.bmWidth > 0 && bitmap.bmHeight > 0) {
            const int boxW = icon.right - icon.left, boxH = icon.bottom - icon.top;
            const double scale = std::min(static_cast<double>(boxW) / bitmap.bmWidth, static_cast<double>(boxH) / bitmap.bmHeight);
            // Each side is at least one pixel, so a very thin bitmap still draws.
            const int w = std::max(1, static_cast<int>(bitmap.bmWidth * scale));
            const int h = std::max(1, static_cast<int>(bitmap.bmHeight * scale));
            UniqueMemoryDc memory(CreateCompatibleDC(dc));
            SelectedObject picture(memory.Get(), item.thumbnail);
            SetStretchBltMode(dc, HALFTONE);
            StretchBlt(dc, icon.left + (boxW - w) / 2, icon.top + (boxH - h) / 2, w, h, memory.Get(), 0, 0,
                       bitmap.bmWidth, bitmap.bmHeight, SRCCOPY);
        }
    } else if (item.image >= 0) {
        // Details and small icons use the small image list and the other modes the large one,
        // matching the LVSIL_SMALL and LVSIL_NORMAL slots of LVM_SETIMAGELIST. The image is
        // centred in the icon rectangle using the list's icon size.
        HIMAGELIST images = (mode == kViewDetails || mode == kViewSmallIcons) ? m_smallImages : m_largeImages;
        int w = 0, h = 0;
        if (images && ImageList_GetIconSize(images, &w, &h)) {
            ImageList_Draw(images, item.image, dc, icon.left + (icon.right - icon.left - w) / 2,
                           icon.top + (icon.bottom - icon.top - h) / 2, ILD_TRANSPARENT);
        }
    }

    switch (mode) {
    case kViewDetails: {
        // The name is right-aligned only when a first column exists and was given the right
        // format.
        PaintLabel(dc, item.text, parts.label, m_columns.Count() && m_columns[0].format ? DT_RIGHT : DT_LEFT,
                   item.matchStart, item.matchLength, text, selected);
        // On a selected row the other columns keep the selection's text colour so they stay
        // readable on the highlight.
        const COLORREF details = selected ? text : m_tables.list.Colour(listslot::kDetailsText);
        const int b = m_metrics.border;
        for (int column = 1; column < m_columns.Count(); ++column) {
            const int left = parts.cell.left + m_columns.Left(column);
            RECT cell{left + 2 * b, parts.cell.top, left + m_columns[column].width - 2 * b, parts.cell.bottom};
            // Cells cut to nothing by the border, or lying wholly outside the view, are skipped
            // without asking the owner for their text.
            if (cell.right <= cell.left || cell.right < m_layout.view.left || cell.left > m_layout.view.right) continue;
            const std::wstring value = FetchItem(index, column, false).text;
            SetTextColor(dc, details);
            DrawTextW(dc, value.c_str(), static_cast<int>(value.size()), &cell,
                      kLineFormat | (m_columns[column].format ? DT_RIGHT : DT_LEFT));
        }
        break;
    }
    case kViewTiles: {
        {
            // The bold font is selected only for the name; leaving the inner block deselects it
            // before the details line is drawn.
            SelectedObject bold(dc, m_boldFont.Get());
            PaintLabel(dc, item.text, parts.label, DT_LEFT, item.matchStart, item.matchLength,
                       selected ? text : m_tables.list.Colour(listslot::kDetailsTitle), selected);
        }
        // The details line: the other columns' texts, or column 1 when the owner set no columns.
        std::wstring line;
        // last is at least 1. With zero or one column the loop still asks for column 1; with three
        // columns it asks for columns 1 and 2.
        const int last = std::max(m_columns.Count() - 1, 1);
        for (int column = 1; column <= last; ++column) {
            const std::wstring value = FetchItem(index, column, false).text;
            // Empty texts are skipped, so separators never double up.
            if (value.empty()) continue;
            if (!line.empty()) line += L"  ";
            line += value;
        }
        RECT details = parts.details;
        SetTextColor(dc, selected ? text : m_tables.list.Colour(listslot::kDetailsText));
        DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &details, kLineFormat | DT_LEFT);
        break;
    }
    case kViewSmallIcons:
        PaintLabel(dc, item.text, parts.label, DT_LEFT, item.matchStart, item.matchLength, text, selected);
        break;
    default: {
        // Large icons and thumbnails: the name centred under the picture; large icons wrap to two lines.
        if (item.matchLength > 0 || mode == kViewThumbnails) {
            RECT label = parts.label;
            // The label is cut to one line height measured from its top.
            label.bottom = std::min<LONG>(label.bottom, label.top + m_metrics.lineHeight);
            PaintLabel(dc, item.text, label, DT_CENTER, item.matchStart, item.matchLength, text, selected);
        } else {
            RECT label = parts.label;
            SetTextColor(dc, text);
            DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &label,
                      DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
        break;
    }
    }
}

// Draws the label; when a match is given and can be placed, it fills a highlight behind the
// matched characters and draws them again on top.
void TouchListWindow::PaintLabel(HDC dc, const std::wstring& text, RECT rect, UINT format, int matchStart,
                                 int matchLength, COLORREF textColour, bool selected) {
    SetTextColor(dc, textColour);
    const int length = static_cast<int>(text.size());
    DrawTextW(dc, text.c_str(), length, &rect, kLineFormat | format);
    if (matchLength <= 0 || rect.right <= rect.left) return;
    // The match drawn again over a highlight, where it shows: a match cut by the ellipsis is not
    // highlighted rather than highlighted in the wrong place.
    const int width = rect.right - rect.left;
    const int whole = TextWidth(dc, text.c_str(), length);
    // When the whole text is wider than the rectangle, the match is highlighted only if it ends,
    // with room left for "...", inside the rectangle.
    if (whole > width && TextWidth(dc, text.c_str(), matchStart + matchLength) + TextWidth(dc, L"...", 3) > width)
        return;
    int x = rect.left;
    // Alignment offsets apply only to text that fits; cut text keeps x at rect.left. Centred text
    // 60 pixels wide in a 100-pixel rectangle starts at left + 20.
    if (whole <= width) {
        if (format & DT_RIGHT) x = rect.right - whole;
        else if (format & DT_CENTER) x = rect.left + (width - whole) / 2;
    }
    // The highlight starts after the width of the text before the match and runs for the match's
    // own width.
    const int start = x + TextWidth(dc, text.c_str(), matchStart);
    const int end = start + TextWidth(dc, text.c_str() + matchStart, matchLength);
    // The highlight is one line high and centred vertically, like DT_VCENTER text; a rectangle
    // shorter than a line gives lineTop = rect.top.
    const int lineTop = rect.top + std::max(0, static_cast<int>(rect.bottom - rect.top - m_metrics.lineHeight) / 2);
    // The highlight is cut at the rectangle's right and bottom, so a long match stays within the
    // label.
    const RECT mark{start, lineTop, std::min<LONG>(end, rect.right), std::min<LONG>(lineTop + m_metrics.lineHeight, rect.bottom)};
    // On a selected row the selection already uses the highlight: the match takes the other fill.
    FillSolid(dc, mark, m_tables.list.Colour(selected ? listslot::kUnfocused : listslot::kFocused));
    SetTextColor(dc, m_tables.list.Colour(selected ? listslot::kText : listslot::kSelectedText));
    RECT matchRect{start, rect.top, end, rect.bottom};
    // DT_NOCLIP lets the redrawn match draw past matchRect; the clip to the view that Paint set
    // still applies.
    DrawTextW(dc, text.c_str() + matchStart, matchLength, &matchRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
}

// Fills the whole rectangle with the item's text colour, then fills the inside with the list
// background, leaving a frame b wide. An empty rectangle draws nothing.
void TouchListWindow::PaintCheckBox(HDC dc, const RECT& rect, bool checked, COLORREF colour) {
    if (IsRectEmpty(&rect)) return;
    const int b = m_metrics.border;
    // A frame B wide around the window colour, and a tick two units thick when checked.
    FillSolid(dc, rect, colour);
    RECT inside = rect;
    InflateRect(&inside, -b, -b);
    FillSolid(dc, inside, m_tables.list.Colour(listslot::kBackground));
    if (!checked) return;
    const int w = inside.right - inside.left, h = inside.bottom - inside.top;
    // The tick's points are fractions of the inner box: in a 10x10 inside they fall at (2,5),
    // (4,8) and (8,2), measured from its top-left corner.
    POINT tick[3] = {{inside.left + w / 5, inside.top + h / 2},
                     {inside.left + w * 2 / 5, inside.bottom - h / 5},
                     {inside.right - w / 5, inside.top + h / 5}};
    // The pen is 2 * b wide, and by declaration order it is deselected before it is deleted.
    UniquePen pen(CreatePen(PS_SOLID, 2 * b, colour));
    SelectedObject used(dc, pen.Get());
    Polyline(dc, tick, 3);
}

void TouchListWindow::PaintNoMatches(HDC dc) {
    // The format comes from the string table, limited to the 128-character buffer.
    wchar_t format[128] = L"";
    common::LoadStr(IDS_TOUCHLIST_NO_MATCHES, format, 128);
    // The filter text goes in as it is, never as part of a format.
    std::wstring message = format;
    // Only the first "%s" is replaced; a string without one is shown as it stands.
    const size_t at = message.find(L"%s");
    if (at != std::wstring::npos) message.replace(at, 2, m_filter.Text());
    const int b = m_metrics.border;
    RECT area = m_layout.view;
    // The text is measured 8 border units in from each side of the view and then centred on the
    // view's middle.
    InflateRect(&area, -8 * b, 0);
    RECT measured = area;
    const UINT flags = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
    // DT_CALCRECT only measures: it sets measured to the size of the wrapped text without drawing
    // it.
    DrawTextW(dc, message.c_str(), static_cast<int>(message.size()), &measured, flags | DT_CALCRECT);
    const int w = measured.right - measured.left, h = measured.bottom - measured.top;
    const int cx = (m_layout.view.left + m_layout.view.right) / 2, cy = (m_layout.view.top + m_layout.view.bottom) / 2;
    // A measured size of 120x32 in a view centred at (200,150) gives the text rectangle
    // (140,134)-(260,166).
    RECT text{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
    RECT box = text;
    // The box reaches 4 border units past the text on each side and 3 above and below.
    InflateRect(&box, 4 * b, 3 * b);
    FillSolid(dc, box, m_tables.list.Colour(listslot::kFocused));
    SetTextColor(dc, m_tables.list.Colour(listslot::kSelectedText));
    DrawTextW(dc, message.c_str(), static_cast<int>(message.size()), &text, flags);
}

} // namespace shell
