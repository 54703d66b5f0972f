// Names of the temporary files that updates write beside their archives. A name says which
// process made it: "VEXP", the process id (8 hex digits), "-", the process's start time (16 hex
// digits of its FILETIME, in 100 ns units), "-", a random part (8 hex digits) and ".zip", with
// upper-case digits, e.g. "VEXP0000011C-01DD8B3A42F59ABA-9F03C2E1.zip". A process id alone is
// reused by later processes; with the start time it names one process for ever, so that a file a
// process left behind when it ended can be told from a live update's, and both from a user's file
// of a similar name.
#pragma once

#include <stdint.h>
#include <string>
#include <string_view>

namespace zip {

struct ProcessIdentity {
    uint32_t pid = 0;
    uint64_t started = 0; // creation time as the system reports it (FILETIME ticks, UTC)
};

struct TemporaryName {
    ProcessIdentity owner;
    uint32_t random = 0;
};

constexpr size_t kTemporaryNameLength = 42;

std::wstring FormatTemporaryName(const TemporaryName& name);
// True only for a name exactly as FormatTemporaryName writes it; anything else is not ours.
bool ParseTemporaryName(std::wstring_view name, TemporaryName* parsed);

// This process; false when the system does not say when it started.
bool ThisProcess(ProcessIdentity* identity);

} // namespace zip
