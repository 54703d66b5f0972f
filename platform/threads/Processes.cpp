// Process identities through the process table.
#include "threads/Processes.h"

#include <memory>
#include <windows.h>

namespace platform {
namespace {

struct CloseProcess {
    void operator()(HANDLE process) const { CloseHandle(process); }
};
typedef std::unique_ptr<void, CloseProcess> ProcessHandle;

uint64_t Ticks(const FILETIME& time) {
    return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The state of the process `pid` if `sameStart` accepts its start time; Ended when it does not.
template <typename SameStart> ProcessState StateWith(uint32_t pid, SameStart sameStart) {
    ProcessHandle handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    // 87 is the answer for a pid no process has; any other refusal means there is one.
    if (!handle)
        return GetLastError() == ERROR_INVALID_PARAMETER ? ProcessState::Ended : ProcessState::Unknown;
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(handle.get(), &created, &exited, &kernel, &user)) return ProcessState::Unknown;
    if (!sameStart(Ticks(created))) return ProcessState::Ended;
    // An ended process stays open as long as someone holds a handle to it. A process that
    // returned STILL_ACTIVE as its exit code is taken to run: that errs on the side of keeping.
    DWORD code = 0;
    if (!GetExitCodeProcess(handle.get(), &code)) return ProcessState::Unknown;
    return code == STILL_ACTIVE ? ProcessState::Running : ProcessState::Ended;
}

} // namespace

bool ThisProcess(ProcessIdentity* identity) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return false;
    identity->pid = GetCurrentProcessId();
    identity->started = Ticks(created);
    return true;
}

ProcessState StateOf(const ProcessIdentity& process) {
    return StateWith(process.pid, [&](uint64_t started) { return started == process.started; });
}

uint32_t FoldStartTime(uint64_t started) {
    return static_cast<uint32_t>(started) ^ static_cast<uint32_t>(started >> 32);
}

ProcessState StateOf(uint32_t pid, uint32_t foldedStart) {
    return StateWith(pid, [&](uint64_t started) { return FoldStartTime(started) == foldedStart; });
}

} // namespace platform
