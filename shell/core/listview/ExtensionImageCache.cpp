// The extension cache.
#include "ExtensionImageCache.h"

#include <windows.h>

#include <algorithm>

namespace shell {

namespace {

// Lowers the text with the platform's case mapping. An empty view skips the call and yields an
// empty string.
std::wstring Lower(std::wstring_view text) {
    std::wstring lower(text);
    if (!lower.empty()) CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    return lower;
}

} // namespace

std::wstring_view ExtensionOf(std::wstring_view name) {
    const size_t dot = name.find_last_of(L'.');
    // Empty when there is no dot, when the last dot starts the name (".profile"), or when a
    // separator follows it, so "dir.v1\\file" has no extension.
    if (dot == std::wstring_view::npos || dot == 0 || name.find_first_of(L"\\/", dot) != std::wstring_view::npos)
        return {};
    return name.substr(dot + 1);
}

int ExtensionImageCache::Find(std::wstring_view extension) const {
    const std::wstring key = Lower(extension);
    // lower_bound relies on m_entries staying sorted by lowered key, which Insert preserves.
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [](const Entry& entry, const std::wstring& k) { return entry.extension < k; });
    return at != m_entries.end() && at->extension == key ? at->image : -1;
}

void ExtensionImageCache::Insert(std::wstring_view extension, int image) {
    std::wstring key = Lower(extension);
    auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const Entry& entry, const std::wstring& k) { return entry.extension < k; });
    if (at != m_entries.end() && at->extension == key) {
        at->image = image;
        return;
    }
    // A full cache is dropped whole rather than losing one entry. The old insertion iterator is no
    // longer valid, so it is reset to the end of the empty vector.
    if (m_entries.size() >= kMaxEntries) {
        m_entries.clear();
        at = m_entries.end();
    }
    m_entries.insert(at, Entry{std::move(key), image});
}

} // namespace shell
