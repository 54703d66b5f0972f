// Velocity from the ring of samples. The walk goes from the newest sample back over consecutive pairs
// and stops at a reversal, so that a finger that turned before lifting flings the way it last moved.
#include "touch/VelocitySamples.h"

namespace shell {

void VelocitySamples::Add(double x, double y, DWORD tick) {
    if (m_count < kCapacity) {
        m_samples[m_count++] = {x, y, tick};
        return;
    }
    m_samples[m_oldest] = {x, y, tick};
    m_oldest = (m_oldest + 1) % kCapacity;
}

const VelocitySamples::Sample& VelocitySamples::FromNewest(int back) const {
    const int newest = m_count < kCapacity ? m_count - 1 : (m_oldest + kCapacity - 1) % kCapacity;
    return m_samples[(newest - back + kCapacity) % kCapacity];
}

DWORD VelocitySamples::NewestTick() const { return FromNewest(0).tick; }

double VelocitySamples::Velocity(bool vertical) const {
    if (m_count < 2) return 0;
    const Sample& newest = FromNewest(0);
    double sum = 0;
    int pairs = 0;
    for (int back = 1; back < m_count && pairs < kMaxPairs; ++back) {
        const Sample& newer = FromNewest(back - 1);
        const Sample& older = FromNewest(back);
        // Unsigned differences: the tick count may wrap between two samples.
        if (newest.tick - older.tick > kWindowMilliseconds) break;
        const DWORD elapsed = newer.tick - older.tick;
        // Two samples of one tick have no speed between them (the finger's events came together).
        if (elapsed == 0) continue;
        const double distance = vertical ? newer.y - older.y : newer.x - older.x;
        const double velocity = distance * 1000.0 / elapsed;
        if (pairs > 0 && velocity * sum < 0) break;
        sum += velocity;
        ++pairs;
    }
    return pairs == 0 ? 0 : -sum / pairs;
}

} // namespace shell
