// The index labels of a sorted list, as the list view gives them to the vertical bar's index strip
// (a three-slot interface of the list view object). Called on the list's thread; pointers it returns
// stay valid until the next call.
#pragma once

#include <windows.h>

#include <stdint.h>

namespace shell {

struct IndexLabelSource {
    // Slot 0: which label the current sort shows: kLabelLetters, kLabelDate, kLabelSize or
    // kLabelNone, with kLabelDescending when sorted descending.
    virtual uint32_t LabelType() = 0;
    // Slot 1: the label of item `index` for `type`: the name (const wchar_t*) for letters, the
    // last-write time (const FILETIME*, UTC) for dates, the size (const uint32_t*) for sizes.
    virtual const void* Label(int index, uint32_t type) = 0;
    // Slot 2: the items to index for `type` (first and last); false when there are fewer than two.
    virtual bool Range(uint32_t type, int* first, int* last) = 0;

  protected:
    ~IndexLabelSource() = default;
};

} // namespace shell
