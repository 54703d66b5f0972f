// The wait grows with each attempt, so that a short hold costs little and a long one gets about a
// second in all.
#include "archive/RenameWithRetry.h"

#include <windows.h>

namespace zip {
namespace {

constexpr Status kErrAccessDenied = 5;
constexpr Status kErrSharingViolation = 32;

void SystemWait(uint32_t ms) {
    Sleep(ms);
}

} // namespace

Status RenameWithRetry(FileDriver& driver, const wchar_t* from, const wchar_t* to, uint32_t flags,
                       const RetryPolicy& policy) {
    Status status = kOk;
    for (int attempt = 1;; ++attempt) {
        status = driver.Rename(from, to, flags);
        if (status != kErrSharingViolation && status != kErrAccessDenied) return status;
        if (attempt >= policy.attempts) return status;
        (policy.wait ? policy.wait : SystemWait)(policy.firstWaitMs * static_cast<uint32_t>(attempt));
    }
}

} // namespace zip
