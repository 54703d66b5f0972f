// Flow layout of the shell's small dialogs.
#include "DialogLayout.h"

#include <vector>

namespace shell {
namespace {

// A failed GetClassNameW returns 0, so the result is false; the comparison ignores case.
bool IsClass(HWND window, const wchar_t* name) {
    wchar_t cls[32] = L"";
    return GetClassNameW(window, cls, 32) && _wcsicmp(cls, name) == 0;
}

// A null control counts as hidden; only the control's own WS_VISIBLE style is read, not whether a
// parent hides it.
bool Shown(HWND control) {
    return control && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE);
}

} // namespace

DialogLayout::DialogLayout(HWND dialog) : m_dialog(dialog) {
    RECT units = {4, 0, 0, 0};
    // Maps 4 horizontal dialog units to pixels in the dialog's font; a zero result falls back to 4
    // pixels.
    MapDialogRect(dialog, &units);
    m_margin = units.left > 0 ? units.left : 4;
    RECT client;
    GetClientRect(dialog, &client);
    m_width = client.right;
    m_height = client.bottom;
}

int DialogLayout::TextHeight(HWND control, int width) const {
    RECT rect;
    GetWindowRect(control, &rect);
    int height = rect.bottom - rect.top;
    // Controls that are not statics, and icon statics, keep their current height.
    if (!IsClass(control, L"Static")) return height;
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    if ((style & SS_TYPEMASK) == SS_ICON) return height;
    wchar_t text[1024] = L"";
    GetWindowTextW(control, text, 1024);
    HDC dc = GetDC(control);
    // The control's own font is selected so the measurement matches how it draws; the old object
    // is restored before releasing the DC.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // DT_CALCRECT keeps the given width and grows the bottom to the height of the wrapped text.
    RECT needed = {0, 0, width, 0};
    const UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EDITCONTROL |
                        ((style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK);
    // Empty text is not measured, so needed.bottom stays 0 and the result is one line.
    if (text[0]) DrawTextW(dc, text, -1, &needed, format);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    const int line = metrics.tmHeight + metrics.tmExternalLeading;
    // Single-line texts keep one line (they end in an ellipsis or show a shortened path).
    if (style & (SS_ENDELLIPSIS | SS_PATHELLIPSIS)) return line > height ? line : height;
    // Example: a line of 16 pixels and text wrapping to three lines gives needed.bottom 48, which
    // is returned.
    return needed.bottom > line ? needed.bottom : line;
}

void DialogLayout::Place(HWND control, int x, int y, int width, int height) const {
    SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int DialogLayout::Line(int id, int y) {
    HWND control = GetDlgItem(m_dialog, id);
    if (!Shown(control)) return y;
    const int width = m_width - 2 * m_margin;
    const int height = TextHeight(control, width);
    Place(control, m_margin, y, width, height);
    return y + height;
}

int DialogLayout::IconWithLines(int icon, std::initializer_list<int> lines, int y) {
    HWND picture = GetDlgItem(m_dialog, icon);
    int left = m_margin, bottom = y;
    if (Shown(picture)) {
        RECT rect;
        GetWindowRect(picture, &rect);
        // The icon is square, sized to the larger of the system icon width and its current width.
        const int size = GetSystemMetrics(SM_CXICON) > rect.right - rect.left ? GetSystemMetrics(SM_CXICON)
                                                                              : rect.right - rect.left;
        Place(picture, m_margin, y, size, size);
        left = 2 * m_margin + size;
        bottom = y + size;
    }
    const int width = m_width - left - m_margin;
    int at = y;
    for (int id : lines) {
        HWND control = GetDlgItem(m_dialog, id);
        if (!Shown(control)) continue;
        const int height = TextHeight(control, width);
        Place(control, left, at, width, height);
        at += height;
    }
    // The bottom is the lower of the icon's and the text stack's, so the next row clears both.
    return at > bottom ? at : bottom;
}

int DialogLayout::Buttons(std::initializer_list<std::pair<int, int>> pairs, int y) {
    std::vector<std::pair<HWND, HWND>> shown;
    int height = 0;
    for (const auto& pair : pairs) {
        HWND single = GetDlgItem(m_dialog, pair.first), all = GetDlgItem(m_dialog, pair.second);
        if (!Shown(single) && !Shown(all)) continue;
        shown.emplace_back(single, all);
        RECT rect;
        // The row height comes from the single button whenever it exists, hidden or not; the "all"
        // button is measured only without one.
        GetWindowRect(single ? single : all, &rect);
        if (rect.bottom - rect.top > height) height = rect.bottom - rect.top;
    }
    if (shown.empty()) return y;
    const bool wide = m_width > m_height;
    const int columns = wide ? static_cast<int>(shown.size()) : 2;
    // Example: width 240, margin 6, three pairs; wide gives (240 - 24) / 3 = 72 each, narrow gives
    // (240 - 18) / 2 = 111.
    const int width = (m_width - (columns + 1) * m_margin) / columns;
    const int gap = m_margin;
    for (size_t i = 0; i < shown.size(); ++i) {
        const int column = wide ? static_cast<int>(i) : 0;
        const int row = wide ? 0 : static_cast<int>(i);
        const int x = m_margin + column * (width + m_margin);
        const int top = y + row * (height + gap);
        if (shown[i].first) Place(shown[i].first, x, top, width, height);
        if (shown[i].second) {
            // Wide puts the "all" form under its answer in the second row; narrow puts it beside
            // its answer.
            if (wide)
                Place(shown[i].second, x, top + height + gap, width, height);
            else
                Place(shown[i].second, x + width + m_margin, top, width, height);
        }
    }
    // Wide always counts two rows even when no "all" button is shown; narrow counts one per pair,
    // so three pairs of height 20 with gap 6 take 72.
    const int rows = wide ? 2 : static_cast<int>(shown.size());
    return y + rows * height + (rows - 1) * gap;
}

} // namespace shell
