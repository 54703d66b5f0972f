// Keep-awake while a progress window is up.
#include "engine/KeepAwake.h"
#include "registry/RegistryKey.h"

namespace shell {
namespace {

// The timeout values switched off, read and written under HKEY_LOCAL_MACHINE.
constexpr wchar_t kTimeoutsKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Power\\Timeouts";
// Each timeout's value is held here until the destructor writes it back and deletes it.
constexpr wchar_t kBackupKey[] = L"SOFTWARE\\Vendra\\Shell\\SystemBackup";
constexpr wchar_t kReloadEvent[] = L"PowerManager/ReloadActivityTimeouts";
// 30000 ms, so the idle timer is reset every 30 seconds.
constexpr UINT kResetInterval = 30000;

void ResetIdleTimer() {
    // Without ES_CONTINUOUS this resets the system idle timer once rather than holding it.
    SetThreadExecutionState(ES_SYSTEM_REQUIRED);
}

// A thread timer with no window: it fires only while this thread dispatches messages.
void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    ResetIdleTimer();
}

void TellPowerManager() {
    // If no one has created the event, nothing is signalled.
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, kReloadEvent);
    if (!event) return;
    SetEvent(event);
    CloseHandle(event);
}

} // namespace

const wchar_t* const kPowerTimeouts[8] = {L"ACUserIdle",       L"BattUserIdle",      L"ACSystemIdle",
                                          L"BattSystemIdle",   L"ACSuspend",         L"BattSuspend",
                                          L"ACSuspendTimeout", L"BattSuspendTimeout"};

KeepAwake::KeepAwake() {
    platform::RegistryKey timeouts(HKEY_LOCAL_MACHINE, kTimeoutsKey);
    if (timeouts.OpenExisting(nullptr, KEY_READ | KEY_WRITE)) {
        platform::RegistryKey backup(HKEY_LOCAL_MACHINE, kBackupKey);
        const bool saved = backup.Open(nullptr, true);
        for (const wchar_t* name : kPowerTimeouts) {
            DWORD value = 0, kept = 0;
            // A value that cannot be read is neither saved nor zeroed.
            if (!timeouts.ReadDword(name, &value)) continue;
            // A copy from an earlier run that never ended is the user's value: keep it.
            if (saved && !backup.ReadDword(name, &kept)) backup.WriteDword(name, value);
            timeouts.WriteDword(name, 0);
        }
        TellPowerManager();
    }
    ResetIdleTimer();
    // m_timer stays 0 if SetTimer fails, which the destructor checks.
    m_timer = SetTimer(nullptr, 0, kResetInterval, OnTick);
}

KeepAwake::~KeepAwake() {
    if (m_timer) KillTimer(nullptr, m_timer);
    platform::RegistryKey backup(HKEY_LOCAL_MACHINE, kBackupKey);
    // Without the backup key nothing is restored and the power manager is not told.
    if (!backup.OpenExisting(nullptr, KEY_READ | KEY_WRITE)) return;
    platform::RegistryKey timeouts(HKEY_LOCAL_MACHINE, kTimeoutsKey);
    const bool open = timeouts.OpenExisting(nullptr, KEY_READ | KEY_WRITE);
    for (const wchar_t* name : kPowerTimeouts) {
        DWORD value = 0;
        if (!backup.ReadDword(name, &value)) continue;
        // The saved value is deleted even when the timeouts key cannot be opened.
        if (open) timeouts.WriteDword(name, value);
        backup.DeleteValue(name);
    }
    TellPowerManager();
}

} // namespace shell
