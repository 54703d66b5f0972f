// Keeps the device from suspending while a progress window is up: the power timeouts are set to 0
// (their values saved under HKLM\SOFTWARE\Vendra\Shell\SystemBackup), the power manager is told, and
// the idle timer is reset every 30 seconds. Everything goes back when the object goes.
#pragma once

#include <windows.h>

namespace shell {

class KeepAwake {
  public:
    KeepAwake();
    ~KeepAwake();
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

  private:
    UINT_PTR m_timer = 0;
};

// The names of the power timeouts that are switched off.
extern const wchar_t* const kPowerTimeouts[8];

} // namespace shell
