// Confirmations: ConfirmOperation, which the engine calls for every question of a run, and the
// process-wide FilePromptInfo, which answers from the settings or shows the built-in dialogs.
#pragma once

#include "ConfirmLogic.h"
#include "vshell/UiObjects.h"

namespace shell {

// The built-in dialogs behind FilePromptInfo (a seam: tests put scripted answers in their place).
// Each returns a dialog code (kDialogGo, kDialogSkip, kDialogResume, kDialogCancel) and tells
// whether the pressed button applies to all further questions.
struct PromptDialogs {
    virtual int AskOverwrite(HWND owner, const ConfirmRequest& request, bool* forAll) = 0;
    // Writes the user's recycle-bin choice into request->request (CF_RECYCLE).
    virtual int AskDelete(HWND owner, ConfirmRequest* request, bool* forAll) = 0;
};

PromptDialogs* BuiltInDialogs();

class FilePromptInfoImpl final : public FilePromptInfo {
  public:
    uint32_t Confirm(ConfirmRequest* request, const ConfirmSettings* settings) override;
    HRESULT Release() override { return 0; }
    // Null puts the built-in dialogs back.
    void UseDialogs(PromptDialogs* dialogs) { m_dialogs = dialogs; }

  private:
    PromptDialogs* m_dialogs = nullptr;
};

FilePromptInfoImpl* TheFilePromptInfo();

// The process's last recycle-bin choice (initially: use the bin).
bool LastChoiceRecycles();
void SetLastChoiceRecycles(bool recycle);

// One question of a run: 1 go ahead, 0 skip (run.cancelled is set when the user cancelled
// everything). The owner window answers WM_SHELL_GETCONFIRMSETTINGS once per run and, when it gives
// no settings, WM_SHELL_CONFIRM for every question; without an owner nothing is asked and the item
// is skipped.
uint32_t ConfirmOperation(HWND owner, ConfirmRun& run, uint32_t request, const wchar_t* subject,
                          const wchar_t* source, const CeFindData* subjectData, const CeFindData* sourceData,
                          FilePromptInfo* prompt = TheFilePromptInfo());

} // namespace shell
