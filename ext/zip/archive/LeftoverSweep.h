// Temporary files that processes left behind when they ended in the middle of an update, and
// their removal. A file is removed only when it is provably such a leftover: its name is exactly
// a temporary name (TemporaryName.h) and the process it names runs no more. Every other file stays,
// whatever its name or age; so does any file whose owner cannot be told.
#pragma once

#include "archive/FileDriver.h"
#include "archive/TemporaryName.h"

#include <string>

namespace zip {

using platform::ProcessState;
using platform::StateOf;

// Deletes the leftovers in `folder` of `parent` (the folder as the driver names it, with its
// trailing separator; "" for the folder relative paths name), enumerating the folder through the
// driver's FindFirst and FindNext. (An undo record is no such leftover: the mount of its own archive
// deals with it, UndoRecord.h.) Each folder is looked at once per process, the first time an
// update runs there: processes end in the middle of an update rarely, while an enumeration on
// every update would cost as much as the folder is large. Best effort: whatever fails leaves the
// files for a later process.
void RemoveLeftoverTemporaryFiles(FileDriver& parent, const std::wstring& folder) noexcept;

// Makes the next call look at every folder again (tests start each case afresh).
void ForgetLeftoverSweeps();

} // namespace zip
