// Owners of the GDI objects the touch list and its bars make: fonts, bitmaps, brushes, pens and
// memory device contexts, each deleted exactly once by the platform's handle owner.
#pragma once

#include "handles/UniqueHandle.h"

#include <windows.h>

namespace shell {

template <typename Object> struct GdiObjectTraits {
    using Handle = Object;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle object) noexcept { DeleteObject(object); }
};

struct MemoryDcTraits {
    using Handle = HDC;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle dc) noexcept { DeleteDC(dc); }
};

using UniqueFont = platform::UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBitmap = platform::UniqueHandle<GdiObjectTraits<HBITMAP>>;
using UniqueBrush = platform::UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniquePen = platform::UniqueHandle<GdiObjectTraits<HPEN>>;
using UniqueRegion = platform::UniqueHandle<GdiObjectTraits<HRGN>>;
using UniqueMemoryDc = platform::UniqueHandle<MemoryDcTraits>;

// Selects an object into a device context for the owner's lifetime and puts the old one back.
class SelectedObject {
  public:
    SelectedObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(object ? SelectObject(dc, object) : nullptr) {}
    ~SelectedObject() {
        if (m_old) SelectObject(m_dc, m_old);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

  private:
    HDC m_dc;
    HGDIOBJ m_old;
};

} // namespace shell
