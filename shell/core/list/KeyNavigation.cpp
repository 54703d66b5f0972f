// Arrow-key navigation.
#include "KeyNavigation.h"

#include <algorithm>

namespace shell {

// A fresh press resets the run of repeats. Repeats 0 to 4 give a step of 1, repeats 5 to 9 give 2,
// and from the 45th repeat on the step stays at 10.
int KeyRepeat::Step(bool repeated) {
    m_repeats = repeated ? m_repeats + 1 : 0;
    return std::min(1 + m_repeats / kRepeatsPerStep, kMaxStep);
}

KeyMove ArrowTarget(UINT key, int focus, const ListLayout& layout, int step, bool repeated) {
    KeyMove move;
    const int count = layout.count;
    // A held Left asks for the parent only on its fresh press, so holding it climbs one level; no
    // target is set.
    if (key == VK_LEFT && (count <= 0 || focus == 0)) {
        move.goToParent = !repeated;
        return move;
    }
    if (count <= 0) return move;
    if (focus < 0 || focus >= count) {
        move.target = 0;
        return move;
    }
    const bool flows = layout.Flows();
    const long long row = layout.columnsPerRow;
    const long long page = static_cast<long long>(layout.rowsPerPage) * layout.columnsPerRow;
    long long delta = 0;
    switch (key) {
    case VK_UP:
        delta = -row;
        break;
    case VK_DOWN:
        delta = row;
        break;
    case VK_LEFT:
        delta = flows ? -1 : -page;
        break;
    case VK_RIGHT:
        delta = flows ? 1 : page;
        break;
    default:
        return move;
    }
    // Worked in 64 bits, focus plus delta times step cannot overflow before the clamp to the last
    // item.
    move.target = static_cast<int>(std::clamp<long long>(focus + delta * step, 0, count - 1));
    return move;
}

} // namespace shell
