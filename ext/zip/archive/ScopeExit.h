// Runs a step when the scope is left by any way (a return or an exception) unless dismissed: the
// undo of a half-done change.
#pragma once

#include <utility>

namespace zip {

template <typename Step> class ScopeExit {
  public:
    explicit ScopeExit(Step step) : m_step(std::move(step)) {}
    ~ScopeExit() {
        if (m_armed) m_step();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    void Dismiss() { m_armed = false; }

  private:
    Step m_step;
    bool m_armed = true;
};

} // namespace zip
