// ConfirmOperation and the process-wide FilePromptInfo.
#include "Confirmation.h"
#include "MessagePump.h"
#include "vshell/Exports.h"
#include "vshell/Operations.h"

namespace shell {
namespace {

constexpr uint16_t kFileSystemKind = 0x10;

FilePromptInfoImpl g_prompt;
bool g_lastChoiceRecycles = true;

ConfirmRequest MakeRequest(uint32_t flags, uint32_t accepted, const wchar_t* subject, const wchar_t* source,
                           const CeFindData* subjectData, const CeFindData* sourceData) {
    ConfirmRequest request{};
    request.size = sizeof(ConfirmRequest);
    request.request = flags;
    request.answer = accepted;
    request.subject = subject;
    request.source = source;
    request.kind = kFileSystemKind;
    request.subjectData = subjectData;
    request.sourceData = sourceData;
    return request;
}

// The owner's settings, asked once per run.
void FetchSettings(HWND owner, ConfirmRun& run) {
    if (run.settingsFetched) return;
    run.settingsFetched = true;
    uint32_t size = 0;
    const LRESULT settings =
        SendMessageW(owner, WM_SHELL_GETCONFIRMSETTINGS, 0, reinterpret_cast<LPARAM>(&size));
    if (size != sizeof(ConfirmSettings)) {
        run.hostAsks = true;
        return;
    }
    run.settings = reinterpret_cast<const ConfirmSettings*>(settings);
}

// Shows the arrow instead of the wait cursor while a question is up, and gives the foreground back
// to the window that had it.
class QuestionScope {
  public:
    QuestionScope() : m_cursor(GetCursor()), m_foreground(GetForegroundWindow()) {
        if (m_cursor == LoadCursorW(nullptr, IDC_WAIT)) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
    ~QuestionScope() {
        if (m_foreground && IsWindow(m_foreground) && GetForegroundWindow() != m_foreground)
            SetForegroundWindow(m_foreground);
        SetCursor(m_cursor);
        common::PumpMessages();
    }
    HWND Foreground() const { return m_foreground; }

  private:
    HCURSOR m_cursor;
    HWND m_foreground;
};

} // namespace

FilePromptInfoImpl* TheFilePromptInfo() {
    return &g_prompt;
}
bool LastChoiceRecycles() {
    return g_lastChoiceRecycles;
}
void SetLastChoiceRecycles(bool recycle) {
    g_lastChoiceRecycles = recycle;
}

uint32_t FilePromptInfoImpl::Confirm(ConfirmRequest* request, const ConfirmSettings* settings) {
    if (!request) return kPromptSkip;
    uint32_t answer = AutoAnswer(request->request, settings);
    request->answer = answer;
    if (AnswersEverything(request->request, answer)) return kPromptGo;
    PromptDialogs* dialogs = m_dialogs ? m_dialogs : BuiltInDialogs();
    bool forAll = false;
    int code;
    {
        QuestionScope scope;
        code = IsOverwriteQuestion(request->request)
                   ? dialogs->AskOverwrite(scope.Foreground(), *request, &forAll)
                   : dialogs->AskDelete(scope.Foreground(), request, &forAll);
    }
    // A dialog that could not be shown asks nothing: nothing is destroyed unasked.
    if (code < 0) code = kDialogCancel;
    const uint32_t result = MapDialogResult(code, forAll, request->request, &answer);
    request->answer = answer;
    return result;
}

uint32_t ConfirmOperation(HWND owner, ConfirmRun& run, uint32_t request, const wchar_t* subject,
                          const wchar_t* source, const CeFindData* subjectData, const CeFindData* sourceData,
                          FilePromptInfo* prompt) {
    const int known = AnswerFromRun(run, request);
    if (known >= 0) return static_cast<uint32_t>(known);
    if (!owner) return 0;
    FetchSettings(owner, run);
    if (run.hostAsks) {
        // The host answers as the built-in dialogs do: go ahead or not by its result, and in the
        // request what applies to all further questions (or cancel everything) and, for a delete,
        // whether the recycle bin is used. A field it left as it was answers nothing more.
        ConfirmRequest question = MakeRequest(PrepareRequest(run, request, g_lastChoiceRecycles),
                                              run.acceptedForAll, subject, source, subjectData, sourceData);
        const uint32_t offered = question.answer;
        const bool go = SendMessageW(owner, WM_SHELL_CONFIRM, 0, reinterpret_cast<LPARAM>(&question)) != 0;
        const uint32_t answer = question.answer == offered ? 0 : question.answer;
        bool hostChoice = g_lastChoiceRecycles; // the host's choice is not what the dialog remembers
        return TakeAnswer(run, request, question.request, go ? kPromptGo : kPromptSkip, answer, &hostChoice);
    }
    ConfirmRequest question = MakeRequest(PrepareRequest(run, request, g_lastChoiceRecycles),
                                          run.acceptedForAll, subject, source, subjectData, sourceData);
    const uint32_t result = prompt ? prompt->Confirm(&question, run.settings) : kPromptSkip;
    return TakeAnswer(run, request, question.request, result, question.answer, &g_lastChoiceRecycles);
}

} // namespace shell

extern "C" FilePromptInfo* VShellGetFilePromptInfo() {
    return shell::TheFilePromptInfo();
}
