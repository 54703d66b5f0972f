// Raises the calling thread's priority for a scope (a frame loop) and restores the old one after it.
#pragma once

#include <windows.h>

namespace shell {

// One step above the device's normal priority (251) on its 256-level scale.
constexpr int kAnimationPriority = 250;

class RaisedPriority {
  public:
    explicit RaisedPriority(int devicePriority);
    ~RaisedPriority();
    RaisedPriority(const RaisedPriority&) = delete;
    RaisedPriority& operator=(const RaisedPriority&) = delete;

  private:
    int m_oldPriority;
    bool m_raised;
};

} // namespace shell
