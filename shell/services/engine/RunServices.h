// What the steps a run of the file operation engine hands its work to (restoring from the recycle
// bin, encrypting and decrypting) use of the run: its work list, its progress window, its questions,
// its error reports and its change notifications. The engine implements it; tests put a fake in its
// place.
#pragma once

#include "vshell/Folder.h"
#include "vshell/PidlArray.h"

namespace shell {

struct RunServices {
    virtual HWND Owner() = 0;
    virtual uint32_t Operation() = 0;
    // The items to work on, already expanded (folders before their contents).
    virtual DynPidlArray* WorkList() = 0;

    // The user cancelled (in a question, an error box or the progress window).
    virtual bool Cancelled() = 0;
    virtual void Cancel() = 0;

    // Shows the item on the progress window (when there is one), advances the main bar by `advance`
    // and pumps messages; false when the user cancelled.
    virtual bool Progress(const wchar_t* source, const wchar_t* destination, uint64_t advance) = 0;

    // Asks before `target`, an existing file, is replaced by `source` (its find data, or null): true
    // to go ahead. A refusal skips the item; Cancelled() tells whether the user cancelled the run.
    virtual bool ConfirmReplace(const wchar_t* target, const CeFindData& existing,
                                const CeFindData* source) = 0;

    // Reports a failure concerning `path` (message with "%s" for the item's name, the error's text
    // after it; `detail` when given replaces the code's text). When more items follow the user is
    // asked whether to go on: true to go on, false when the run is to stop (then it is cancelled).
    virtual bool ReportFailure(UINT messageId, const wchar_t* path, uint32_t code, const wchar_t* detail) = 0;

    // Sends WM_SHELL_NOTIFY (full paths; `second` may be null) unless the request asked for none.
    virtual void Notify(uint32_t event, const wchar_t* first, const wchar_t* second, uint16_t kind) = 0;

    // Counts an item as done, skipped or failed for the run's result.
    virtual void CountDone() = 0;
    virtual void CountSkipped() = 0;
    virtual void CountFailed(uint32_t code) = 0;
};

} // namespace shell
