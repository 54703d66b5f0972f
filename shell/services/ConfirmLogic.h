// The decisions behind every confirmation, without windows: what the settings answer by themselves,
// what a run remembers for all further questions, and what a dialog's button means. The engine owns
// a ConfirmRun per operation; the process remembers the user's last recycle-bin choice.
#pragma once

#include "vshell/Confirm.h"

namespace shell {

// Bits that only inform (the host, or the dialog about what to offer); they never need an answer.
constexpr uint32_t kConfirmInformationBits = CF_MULTIPLE | CF_RESUME;
// An answer with any of these bits is remembered for the rest of the run.
constexpr uint32_t kRememberedAnswerBits = 0x7E7FFFFF;

// Results of FilePromptInfo::Confirm and of the built-in dialogs.
constexpr uint32_t kPromptSkip = 0;
constexpr uint32_t kPromptGo = 1;
constexpr uint32_t kPromptResume = 4;
// Dialog end codes (the buttons' meanings).
constexpr int kDialogGo = 1;
constexpr int kDialogSkip = 2;
constexpr int kDialogResume = 4;
constexpr int kDialogCancel = 8;

// The settings that ask every question (what a host without settings gets).
extern const ConfirmSettings kAskEverything;

inline bool IsDeleteQuestion(uint32_t request) {
    return (request & CF_DELETE) != 0;
}
inline bool IsOverwriteQuestion(uint32_t request) {
    return (request & CF_OVERWRITE) != 0;
}

// The part of a question the settings answer without asking (null settings ask everything).
uint32_t AutoAnswer(uint32_t request, const ConfirmSettings* settings);
// True when `answer` covers every bit of the question that needs one.
bool AnswersEverything(uint32_t request, uint32_t answer);

// What a dialog's button means: the Confirm result, and `answer` updated (0xFFFFFFFF for Cancel,
// the question's flags for a button that applies to all further questions, else unchanged).
uint32_t MapDialogResult(int code, bool forAll, uint32_t request, uint32_t* answer);

// One run's memory of answers.
struct ConfirmRun {
    uint32_t acceptedForAll = 0;
    uint32_t skippedForAll = 0;
    bool settingsFetched = false;
    bool hostAsks = false;                     // the owner window did not give settings
    const ConfirmSettings* settings = nullptr; // the owner window's, valid for the run
    bool permanentDelete = false;              // the user chose to delete without the recycle bin
    bool cancelled = false;                    // the user cancelled everything
    bool multiple = false;                     // more than one item was selected
};

// Step 1 of a question: 0 skip, 1 go ahead without asking, -1 ask.
int AnswerFromRun(const ConfirmRun& run, uint32_t request);
// The flags a question goes to FilePromptInfo with (recycle choice, several items).
uint32_t PrepareRequest(const ConfirmRun& run, uint32_t request, bool lastChoiceRecycles);
// Takes in what Confirm answered; returns 1 go ahead, 0 skip. `returned` is the request as Confirm
// left it (a delete dialog writes the recycle choice there). `lastChoiceRecycles` is updated for a
// delete question the settings left to the user.
uint32_t TakeAnswer(ConfirmRun& run, uint32_t request, uint32_t returned, uint32_t result, uint32_t answer,
                    bool* lastChoiceRecycles);

} // namespace shell
