// The bubble of the index strips: a "Static" child in the middle of the list that shows the label
// under the finger (a letter, a date, a size; two lines split by "\n").
#pragma once

#include "list/GdiObjects.h"
#include "list/SkinColours.h"

#include <windows.h>

#include <string>

namespace shell {

class Bubble {
  public:
    Bubble() = default;
    ~Bubble();
    Bubble(const Bubble&) = delete;
    Bubble& operator=(const Bubble&) = delete;

    // Shows `text` centred in `list` (made on first use), or hides the bubble when `text` is empty.
    // A text equal to the one shown, ignoring case, changes nothing.
    void Show(HWND list, const std::wstring& text, const SkinTable& colours, int border);
    void Hide();
    bool Visible() const;
    const std::wstring& Text() const { return m_text; }
    HWND Window() const { return m_window; }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR self);
    void Paint(HDC dc, const RECT& client);
    HFONT FontFor(const std::wstring& text);

    HWND m_window = nullptr;
    std::wstring m_text;
    SkinTable m_colours = DefaultBarTable();
    int m_border = 1;
    UniqueFont m_largeFont; // up to three characters on one line
    UniqueFont m_smallFont; // longer labels and two lines
};

} // namespace shell
