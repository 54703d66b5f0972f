// The finger's recent positions, and the speed they give when it lifts. A ring of the last 20 points
// with their ticks; the velocity is taken from at most six pairs of the last 300 ms.
#pragma once

#include <windows.h>

namespace shell {

class VelocitySamples {
  public:
    static constexpr int kCapacity = 20;
    static constexpr int kMaxPairs = 6;
    static constexpr DWORD kWindowMilliseconds = 300;

    void Clear() { m_count = 0, m_oldest = 0; }
    void Add(double x, double y, DWORD tick);
    int Count() const { return m_count; }
    // Tick of the newest sample; only meaningful when Count() > 0.
    DWORD NewestTick() const;

    // Pixels per second the content should move along x (or y): against the finger, so a finger
    // moving to smaller y gives a positive vertical velocity. 0 without a usable pair.
    double VelocityX() const { return Velocity(false); }
    double VelocityY() const { return Velocity(true); }

  private:
    struct Sample {
        double x, y;
        DWORD tick;
    };
    const Sample& FromNewest(int back) const;
    double Velocity(bool vertical) const;

    Sample m_samples[kCapacity]{};
    int m_count = 0;
    int m_oldest = 0; // index of the oldest sample once the ring is full
};

} // namespace shell
