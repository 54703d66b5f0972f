// Confirmation decisions.
#include "ConfirmLogic.h"

namespace shell {

const ConfirmSettings kAskEverything = {1, 1, 1, 1, 0};

uint32_t AutoAnswer(uint32_t request, const ConfirmSettings* settings) {
    // Null settings fall back to kAskEverything, so a host without settings has no part of the
    // question answered here.
    const ConfirmSettings& s = settings ? *settings : kAskEverything;
    // One protected setting answers both the ROM and the read-only bit at once, even when the
    // question carries only one of them; the extra answered bit does no harm in AnswersEverything.
    const uint32_t protectedBits = CF_ROM | CF_READONLY;
    uint32_t answer = 0;
    if (IsDeleteQuestion(request)) {
        if (!s.confirmNonEmptyFolder && (request & CF_NONEMPTY)) answer |= CF_NONEMPTY;
        if (!s.confirmProtected && (request & protectedBits)) answer |= protectedBits;
        if (!s.confirmDelete) answer |= CF_DELETE;
        // The recycle flags are copied into the answer so that they never leave a question
        // unanswered.
        answer |= request & (CF_NO_RECYCLE_CHOICE | CF_RECYCLE);
    } else if (IsOverwriteQuestion(request)) {
        if (!s.confirmProtected && (request & protectedBits)) answer |= protectedBits;
        if (!s.confirmOverwrite) answer |= CF_OVERWRITE;
    }
    return answer;
}

bool AnswersEverything(uint32_t request, uint32_t answer) {
    // Example: request CF_DELETE | CF_MULTIPLE with answer CF_DELETE leaves 0 after masking, so
    // the question needs no dialog.
    return (request & ~kConfirmInformationBits & ~answer) == 0;
}

uint32_t MapDialogResult(int code, bool forAll, uint32_t request, uint32_t* answer) {
    // Cancel wins over forAll: the answer becomes CF_CANCEL_ALL, which TakeAnswer turns into a
    // cancelled run.
    if (code == kDialogCancel) {
        *answer = CF_CANCEL_ALL;
        return kPromptSkip;
    }
    if (forAll) *answer = request;
    if (code == kDialogGo) return kPromptGo;
    if (code == kDialogResume) return kPromptResume;
    return kPromptSkip;
}

int AnswerFromRun(const ConfirmRun& run, uint32_t request) {
    // Every bit of the question must be remembered, and skip is checked first, so it wins when
    // both sets cover the question.
    if ((request & run.skippedForAll) == request) return 0;
    if ((request & run.acceptedForAll) == request) return 1;
    return -1;
}

uint32_t PrepareRequest(const ConfirmRun& run, uint32_t request, bool lastChoiceRecycles) {
    if (IsDeleteQuestion(request)) {
        // Forced permanent delete from the settings takes precedence; otherwise the bin is
        // preselected only while this run has not chosen permanent delete.
        if (run.settings && run.settings->permanentDelete)
            request |= CF_NO_RECYCLE_CHOICE;
        else if (!run.permanentDelete && lastChoiceRecycles)
            request |= CF_RECYCLE;
    }
    if (run.multiple) request |= CF_MULTIPLE;
    return request;
}

uint32_t TakeAnswer(ConfirmRun& run, uint32_t request, uint32_t returned, uint32_t result, uint32_t answer,
                    bool* lastChoiceRecycles) {
    // Only a delete question says anything about the recycle bin.
    if (IsDeleteQuestion(request)) {
        run.permanentDelete = (returned & CF_RECYCLE) == 0;
        // The process-wide choice is left alone when the settings force permanent delete, because
        // the user made no choice then.
        if (!(run.settings && run.settings->permanentDelete)) *lastChoiceRecycles = !run.permanentDelete;
    }
    if (answer == CF_CANCEL_ALL) {
        run.cancelled = true;
        return 0;
    }
    const bool remembered = (answer & kRememberedAnswerBits) != 0;
    if (result != kPromptSkip) {
        if (remembered) run.acceptedForAll |= answer;
        return 1;
    }
    // A skipped delete also remembers CF_NONEMPTY, so later non-empty-folder questions of the run
    // are skipped too.
    if (remembered) run.skippedForAll |= answer | (IsDeleteQuestion(request) ? CF_NONEMPTY : 0);
    return 0;
}

} // namespace shell
