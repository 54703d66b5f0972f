// Which process made a file, and whether it still runs. A process id alone is reused by later
// processes; with its start time it names one process for ever, so that a file a process left
// behind when it ended can be told from a live one's.
#pragma once

#include <stdint.h>

namespace platform {

struct ProcessIdentity {
    uint32_t pid = 0;
    uint64_t started = 0; // creation time as the system reports it (FILETIME ticks, UTC)
};

// This process; false when the system does not say when it started.
bool ThisProcess(ProcessIdentity* identity);

enum class ProcessState { Running, Ended, Unknown };

// Ended only when no process has the pid, or the one that has it started at another time (the pid
// was reused) or has exited. Unknown when the system does not say (access refused, a failed query):
// such a process may still run.
ProcessState StateOf(const ProcessIdentity& process);

// The same for a start time known only in its 32-bit fold (names that must stay short carry it).
uint32_t FoldStartTime(uint64_t started);
ProcessState StateOf(uint32_t pid, uint32_t foldedStart);

} // namespace platform
