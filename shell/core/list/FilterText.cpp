// Editing of the filter text.
#include "FilterText.h"

#include <wchar.h>

namespace shell {

FilterText::Result FilterText::Type(wchar_t character, bool onlyWhenActive) {
    if (character == L'\b') {
        // Backspace on an empty filter is Unchanged; removing the last character empties the text,
        // and Active turns false.
        if (!Active()) return Result::Unchanged;
        m_text.pop_back();
        return Result::Changed;
    }
    // Characters outside printable ASCII are not filter text and come back as Unchanged.
    if (character < 32 || character > 126) return Result::Unchanged;
    if (onlyWhenActive && !Active()) return Result::Refused;
    // Typing into a full filter is Refused and leaves the text as it was.
    if (static_cast<int>(m_text.size()) >= kFilterMaxChars) return Result::Refused;
    m_text.push_back(character);
    return Result::Changed;
}

FilterText::Result FilterText::Set(const wchar_t* text) {
    // wcsnlen reads at most kFilterMaxChars + 1 characters, enough to tell a text that is too long
    // without scanning all of it.
    const size_t length = text ? wcsnlen(text, kFilterMaxChars + 1) : 0;
    if (length > static_cast<size_t>(kFilterMaxChars)) return Result::Refused;
    const std::wstring next(text ? text : L"", length);
    // Setting the current text again reports Unchanged.
    if (next == m_text) return Result::Unchanged;
    m_text = next;
    return Result::Changed;
}

} // namespace shell
