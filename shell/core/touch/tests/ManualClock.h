// A tick source for tests: time moves only when the test sets it, or by one millisecond each time the
// code under test yields between frames (so frame loops end without real time passing). A hook runs
// on each yield, for a test that injects input in the middle of a fling.
#pragma once

#include "touch/TickSource.h"

#include <functional>

namespace touch_testing {

class ManualClock final : public shell::TickSource {
  public:
    explicit ManualClock(DWORD start = 0) : m_now(start) {}

    DWORD Now() override { return m_now; }
    void GiveWay() override {
        ++m_now;
        ++m_yields;
        if (m_onYield) m_onYield();
    }

    void Set(DWORD now) { m_now = now; }
    void Advance(DWORD milliseconds) { m_now += milliseconds; }
    int Yields() const { return m_yields; }
    void OnGiveWay(std::function<void()> hook) { m_onYield = std::move(hook); }

  private:
    DWORD m_now;
    int m_yields = 0;
    std::function<void()> m_onYield;
};

} // namespace touch_testing
