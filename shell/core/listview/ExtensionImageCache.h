// The list view's cache of images by file extension: one platform lookup per extension, not per
// file. Keys are the extension's text in lower case, compared as text, so that two extensions never
// share an entry (a packed key of four bytes would merge extensions outside Latin-1). The cache
// empties itself when it would hold more than 1000 extensions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

class ExtensionImageCache {
  public:
    static constexpr size_t kMaxEntries = 1000;

    // The image of `extension` (any case), or -1 when it is not cached.
    int Find(std::wstring_view extension) const;
    // Remembers the image of `extension`; a full cache is emptied first.
    void Insert(std::wstring_view extension, int image);
    void Clear() { m_entries.clear(); }
    size_t Size() const { return m_entries.size(); }

  private:
    struct Entry {
        std::wstring extension; // lower case
        int image;
    };
    std::vector<Entry> m_entries; // sorted by extension
};

// The extension of a file name: the text after the last ".", or empty (no dot, or a dot that only
// starts the name).
std::wstring_view ExtensionOf(std::wstring_view name);

} // namespace shell
