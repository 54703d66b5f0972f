// The type-to-filter text of the touch list: printable characters typed into the list extend it,
// Backspace shortens it, and it never holds more than kFilterMaxChars characters.
#pragma once

#include "TouchListProtocol.h"

#include <string>

namespace shell {

class FilterText {
  public:
    enum class Result { Unchanged, Changed, Refused };

    bool Active() const { return !m_text.empty(); }
    const std::wstring& Text() const { return m_text; }
    // The text for the owner: null when no filter is active.
    const wchar_t* TextOrNull() const { return Active() ? m_text.c_str() : nullptr; }

    // A character typed into the list: 32..126 is appended, Backspace removes the last character
    // (the filter ends with the last one). A full filter refuses more; with `onlyWhenActive` typing
    // starts no filter. Other characters are not the filter's (Unchanged).
    Result Type(wchar_t character, bool onlyWhenActive);
    // The owner's text: null or empty clears the filter; a text longer than kFilterMaxChars is
    // refused and the filter stays as it was.
    Result Set(const wchar_t* text);
    void Clear() { m_text.clear(); }

  private:
    std::wstring m_text;
};

} // namespace shell
