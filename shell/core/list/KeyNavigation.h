// Arrow keys in the touch list: where the focus goes, how the step grows while a key repeats, and
// when Left asks for the parent folder. Pure logic over the layout.
#pragma once

#include "ListLayout.h"

namespace shell {

// The step of a held key: 1 on a fresh press, one more every five repeats, at most 10.
class KeyRepeat {
  public:
    static constexpr int kRepeatsPerStep = 5;
    static constexpr int kMaxStep = 10;
    // `repeated`: the key was already down (bit 30 of the key message).
    int Step(bool repeated);

  private:
    int m_repeats = 0;
};

struct KeyMove {
    int target = -1;         // the item that gets the focus, -1 for none
    bool goToParent = false; // Left with no items or on the first item, once per press
};

// Up and down move by a row; Left and Right by an item where cells flow in rows, and by a page of
// the visible rows in details and tiles. The target is clamped to the items.
KeyMove ArrowTarget(UINT key, int focus, const ListLayout& layout, int step, bool repeated);

} // namespace shell
