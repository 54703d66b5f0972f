// The images of a list view's items. An item's `icon` word says which image it has (a system image
// list index, or a standard icon code with kIconFirstStandard); the control draws from one image
// list per size, so the view keeps two lists of its own and copies each image it shows into them
// once. Extensions are looked up once each (ExtensionImageCache).
#pragma once

#include "ExtensionImageCache.h"
#include "vshell/Items.h"

#include <windows.h>
#include <commctrl.h>

#include <unordered_map>

namespace shell {

class ListImages {
  public:
    ListImages() = default;
    ~ListImages();
    ListImages(const ListImages&) = delete;
    ListImages& operator=(const ListImages&) = delete;

    // Makes the two lists (the first call only); false without them.
    bool Prepare();
    HIMAGELIST Small() const { return m_small; }
    HIMAGELIST Large() const { return m_large; }

    // The image value (as ItemHeader::icon) of a file or folder by its name and attributes: the
    // generic folder image, the extension's image, or the generic file image.
    int16_t ImageOfName(const wchar_t* name, bool folder);
    int16_t GenericFolder();
    int16_t GenericFile();
    // The index in Small()/Large() of an image value; the generic file image when the value names
    // nothing the platform has.
    int ListIndexOf(int16_t image);

    ExtensionImageCache& Cache() { return m_cache; }
    // Platform lookups made so far (tests: the cache must spare them).
    int Lookups() const { return m_lookups; }

  private:
    int16_t SystemIndex(const wchar_t* name, DWORD attributes);

    HIMAGELIST m_small = nullptr;
    HIMAGELIST m_large = nullptr;
    HIMAGELIST m_systemSmall = nullptr;
    HIMAGELIST m_systemLarge = nullptr;
    std::unordered_map<int, int> m_listIndex; // image value -> index in our lists
    ExtensionImageCache m_cache;
    int16_t m_folder = -1, m_file = -1;
    int m_lookups = 0;
};

} // namespace shell
