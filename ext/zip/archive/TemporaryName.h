// Names of the temporary files that updates write beside their archives. A name says which
// process made it: "VEXP", the process id (8 hex digits), "-", the process's start time (16 hex
// digits of its FILETIME, in 100 ns units), "-", a random part (8 hex digits) and ".zip", with
// upper-case digits, e.g. "VEXP0000011C-01DD8B3A42F59ABA-9F03C2E1.zip". A process id alone is
// reused by later processes; with the start time it names one process for ever, so that a file a
// process left behind when it ended can be told from a live update's, and both from a user's file
// of a similar name.
#pragma once

#include "threads/Processes.h"

#include <stdint.h>
#include <string>
#include <string_view>

namespace zip {

using platform::ProcessIdentity;
using platform::ThisProcess;

struct TemporaryName {
    ProcessIdentity owner;
    uint32_t random = 0;
};

constexpr size_t kTemporaryNameLength = 42;

std::wstring FormatTemporaryName(const TemporaryName& name);
// True only for a name exactly as FormatTemporaryName writes it; anything else is not ours.
bool ParseTemporaryName(std::wstring_view name, TemporaryName* parsed);

} // namespace zip
