// A top-down flow layout for the shell's small dialogs: lines across the width, an icon with lines
// beside it, and pairs of buttons (the single answer and its "all" form) in rows. Texts get the
// height their wrapped text needs at the width they get, so nothing is cut off at any screen size,
// font or language.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <utility>

namespace shell {

class DialogLayout {
  public:
    explicit DialogLayout(HWND dialog);

    // The gap between controls and to the dialog's edges (4 dialog units across).
    int Margin() const { return m_margin; }
    int Width() const { return m_width; }

    // Places a control across the width at `y`; returns its bottom (`y` for a hidden or missing one).
    int Line(int control, int y);
    // An icon at the left edge with `lines` stacked beside it; returns the lower bottom of the two.
    int IconWithLines(int icon, std::initializer_list<int> lines, int y);
    // Visible buttons in equal widths: each pair (answer, answer for all) in a row of its own, or,
    // when the dialog is wider than high, the answers in one row and their "all" forms in the next.
    int Buttons(std::initializer_list<std::pair<int, int>> pairs, int y);

  private:
    // Height the control's text needs at `width`, at least one line of its font.
    int TextHeight(HWND control, int width) const;
    void Place(HWND control, int x, int y, int width, int height) const;

    HWND m_dialog;
    int m_margin;
    int m_width;
    int m_height;
};

} // namespace shell
