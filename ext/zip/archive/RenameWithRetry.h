// Putting a new archive file in the place of the old one. On Windows another program that has the
// old file open without sharing its deletion (an indexer, a virus scanner, a viewer) makes the
// replacement fail for as long as it holds the file, usually a moment: such failures are tried
// again for a while before the commit gives up (and the old file stays).
#pragma once

#include "archive/FileDriver.h"

namespace zip {

struct RetryPolicy {
    int attempts = 5;
    uint32_t firstWaitMs = 100;          // the n-th wait is n times this: 100 + 200 + 300 + 400 ms
    void (*wait)(uint32_t ms) = nullptr; // null: the system's Sleep
};

// Renames `from` to `to` through `driver` with `flags` (kRenameReplace to replace an existing
// file), trying again after a sharing violation (32) or access denied (5). The last status.
Status RenameWithRetry(FileDriver& driver, const wchar_t* from, const wchar_t* to, uint32_t flags,
                       const RetryPolicy& policy);

} // namespace zip
