// The confirmation logic across runs: what the settings answer, what a run remembers, what the
// buttons mean, and the owner-window protocol, with a real window answering the two messages and
// scripted dialogs in place of the built-in ones.
#include "Confirmation.h"
#include "TestSupport.h"
#include "vshell/Exports.h"
#include "vshell/Operations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace shell;

namespace {

// ---- Answers from the settings and the buttons ----------------------------------------------------

struct AutoCase {
    // Each case pairs a request and settings with the flags AutoAnswer should return and whether
    // that answer leaves nothing to ask; name labels a failing case.
    const char* name;
    uint32_t request;
    ConfirmSettings settings;
    uint32_t answer;
    bool everything;
};

TEST(ConfirmAnswers, TheSettingsAnswerWhatTheySwitchOff) {
    // on asks every question and off asks none; the cases in between switch off one setting at a
    // time.
    const ConfirmSettings on = {1, 1, 1, 1, 0};
    const ConfirmSettings off = {0, 0, 0, 0, 0};
    // For example in "overwrite off" the answer CF_OVERWRITE covers the whole request, so
    // everything holds; in "delete asked" only CF_RECYCLE is answered and CF_DELETE still needs a
    // question.
    const AutoCase cases[] = {
        {"overwrite asked", CF_OVERWRITE, on, 0, false},
        {"overwrite off", CF_OVERWRITE, off, CF_OVERWRITE, true},
        {"read-only overwrite, protected on",
         CF_OVERWRITE | CF_READONLY,
         {1, 0, 1, 1, 0},
         CF_OVERWRITE,
         false},
        {"read-only overwrite, all off", CF_OVERWRITE | CF_READONLY, off, CF_OVERWRITE | CF_READONLY | CF_ROM,
         true},
        {"delete asked", CF_DELETE | CF_RECYCLE, on, CF_RECYCLE, false},
        {"delete off", CF_DELETE | CF_RECYCLE, off, CF_DELETE | CF_RECYCLE, true},
        {"non-empty folder, only folders asked", CF_DELETE | CF_NONEMPTY, {1, 1, 0, 1, 0}, CF_DELETE, false},
        {"non-empty folder, all off", CF_DELETE | CF_NONEMPTY, off, CF_DELETE | CF_NONEMPTY, true},
        {"ROM delete, protected off", CF_DELETE | CF_ROM, {1, 1, 1, 0, 0}, CF_ROM | CF_READONLY, false},
        {"no recycle choice passes through", CF_DELETE | CF_NO_RECYCLE_CHOICE, off,
         CF_DELETE | CF_NO_RECYCLE_CHOICE, true},
        // Information for the host needs no answer: with everything off nothing is asked.
        {"several items, all off", CF_DELETE | CF_RECYCLE | CF_MULTIPLE, off, CF_DELETE | CF_RECYCLE, true},
        {"resume offered, all off", CF_OVERWRITE | CF_RESUME, off, CF_OVERWRITE, true},
    };
    for (const auto& c : cases) {
        const uint32_t answer = AutoAnswer(c.request, &c.settings);
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(AnswersEverything(c.request, answer), c.everything) << c.name;
    }
    // A null settings pointer answers nothing, so every question goes on to a dialog.
    EXPECT_EQ(AutoAnswer(CF_OVERWRITE, nullptr), 0u) << "no settings: everything is asked";
}

TEST(ConfirmAnswers, ButtonsMapToResultsAndAnswers) {
    const uint32_t request = CF_OVERWRITE | CF_READONLY;
    const struct {
        int code;
        bool forAll;
        uint32_t result;
        uint32_t answer;
    } cases[] = {
        {kDialogGo, false, kPromptGo, 0x5},
        {kDialogGo, true, kPromptGo, request},
        {kDialogSkip, false, kPromptSkip, 0x5},
        {kDialogSkip, true, kPromptSkip, request},
        {kDialogResume, false, kPromptResume, 0x5},
        {kDialogResume, true, kPromptResume, request},
        {kDialogCancel, false, kPromptSkip, CF_CANCEL_ALL},
        {kDialogCancel, true, kPromptSkip, CF_CANCEL_ALL},
    };
    for (const auto& c : cases) {
        // The answer starts at 0x5 so a field left alone can be told from one written: single
        // answers keep 0x5, answers for all write the request, and cancel writes CF_CANCEL_ALL
        // whether or not forAll is set, with kPromptSkip as the result.
        uint32_t answer = 0x5;
        EXPECT_EQ(MapDialogResult(c.code, c.forAll, request, &answer), c.result) << c.code << c.forAll;
        EXPECT_EQ(answer, c.answer) << c.code << c.forAll;
    }
}

// ---- Runs --------------------------------------------------------------------------------------------

// The owner window: answers WM_SHELL_GETCONFIRMSETTINGS with its settings (or not at all) and
// WM_SHELL_CONFIRM with a fixed answer, recording what it was asked.
class OwnerWindow {
  public:
    // Registering the class a second time fails, but the class from the first registration stays
    // usable, so each fixture can build its own owner. HWND_MESSAGE makes a message-only window
    // that is never shown yet still receives sent messages.
    OwnerWindow() {
        WNDCLASSW cls{};
        cls.lpfnWndProc = Proc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"ConfirmTestOwner";
        RegisterClassW(&cls);
        m_window = CreateWindowW(L"ConfirmTestOwner", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 cls.hInstance, nullptr);
        // The pointer is stored only after CreateWindowW returns, so messages sent during creation
        // find none; Proc checks self for that reason and hands them to DefWindowProcW.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~OwnerWindow() { DestroyWindow(m_window); }
    HWND Window() const { return m_window; }

    // When false, the settings query returns 0 and every question of the run goes to the host.
    bool giveSettings = true;
    ConfirmSettings settings = {1, 1, 1, 1, 0};
    // Returned for WM_SHELL_CONFIRM; the tests use 1 to go ahead and 0 to refuse.
    LRESULT hostAnswer = 1;
    std::optional<uint32_t> answerField; // what the host writes into the answer field
    bool clearRecycle = false;          // the host deletes for good
    // Counts every settings query, including those answered with 0.
    int settingsAsked = 0;
    // Copies of each request as it arrived, before the answer field or the recycle flag were
    // changed.
    std::vector<ConfirmRequest> hostQuestions;

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<OwnerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == WM_SHELL_GETCONFIRMSETTINGS) {
            ++self->settingsAsked;
            if (!self->giveSettings) return 0;
            *reinterpret_cast<uint32_t*>(lParam) = sizeof(ConfirmSettings);
            // lParam points to a uint32_t that receives the size of the settings, and the return
            // value is their address, so the settings have to live as long as the window.
            return reinterpret_cast<LRESULT>(&self->settings);
        }
        if (self && message == WM_SHELL_CONFIRM) {
            auto* request = reinterpret_cast<ConfirmRequest*>(lParam);
            // The copy is taken before the request is changed, so hostQuestions shows what was
            // asked.
            self->hostQuestions.push_back(*request);
            if (self->answerField) request->answer = *self->answerField;
            if (self->clearRecycle) request->request &= ~CF_RECYCLE;
            return self->hostAnswer;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    HWND m_window;
};

// Answers in place of the dialogs, from a script; records the questions.
class ScriptedDialogs final : public PromptDialogs {
  public:
    // One scripted answer: the code, whether it is for all, and, for a delete question, whether
    // the box ends up ticked.
    struct Reply {
        int code;
        bool forAll;
        bool noRecycle = false; // the delete dialog's box ticked
    };
    // Consumed from the front, one per question.
    std::vector<Reply> replies;
    // The request flags of each question in order, as they were when the dialog was asked and
    // before any recycle change.
    std::vector<uint32_t> asked;

    int AskOverwrite(HWND, const ConfirmRequest& request, bool* forAll) override {
        return Next(request.request, forAll);
    }
    int AskDelete(HWND, ConfirmRequest* request, bool* forAll) override {
        // noRecycle is read before Next removes the front reply, because it belongs to that same
        // reply.
        const bool noRecycle = !replies.empty() && replies.front().noRecycle;
        const int code = Next(request->request, forAll);
        // As with the built-in dialog, a cancel leaves CF_RECYCLE alone, and so does a request
        // without a recycle choice; otherwise the box decides it.
        if (code != kDialogCancel && !(request->request & CF_NO_RECYCLE_CHOICE)) {
            if (noRecycle)
                request->request &= ~CF_RECYCLE;
            else
                request->request |= CF_RECYCLE;
        }
        return code;
    }

  private:
    // A question with no reply left fails the test and cancels, so the run stops instead of
    // reading past the script.
    int Next(uint32_t request, bool* forAll) {
        asked.push_back(request);
        if (replies.empty()) {
            ADD_FAILURE() << "a question nobody expected: 0x" << std::hex << request;
            return kDialogCancel;
        }
        const Reply reply = replies.front();
        replies.erase(replies.begin());
        *forAll = reply.forAll;
        return reply.code;
    }
};

class ConfirmRuns : public testing::Test {
  protected:
    // The scripted dialogs replace the built-in ones in the single shared prompt object, and the
    // process-wide recycle choice is reset so that one test's choice cannot leak into the next.
    void SetUp() override {
        TheFilePromptInfo()->UseDialogs(&dialogs);
        SetLastChoiceRecycles(true);
    }
    // Both are put back for tests that use the built-in dialogs; leftover replies mean a question
    // was expected and never asked.
    void TearDown() override {
        TheFilePromptInfo()->UseDialogs(nullptr);
        SetLastChoiceRecycles(true);
        EXPECT_TRUE(dialogs.replies.empty()) << "questions that were expected and never asked";
    }
    // ConfirmOperation returns 1 to go ahead and 0 to skip or stop, as the tests below expect.
    uint32_t Ask(ConfirmRun& run, uint32_t request) {
        return ConfirmOperation(owner.Window(), run, request, L"\\target.txt", L"\\source.txt", nullptr,
                                nullptr);
    }

    OwnerWindow owner;
    ScriptedDialogs dialogs;
};

// Skip for all is remembered for overwrites only; the delete still reaches the dialog, so two
// questions are asked in all.
TEST_F(ConfirmRuns, SkipAllSkipsLaterOverwritesButStillAsksDeletes) {
    ConfirmRun run;
    dialogs.replies = {{kDialogSkip, true}, {kDialogGo, false}};
    EXPECT_EQ(Ask(run, CF_OVERWRITE), 0u);
    EXPECT_EQ(Ask(run, CF_OVERWRITE), 0u) << "skipped for all, not asked";
    EXPECT_EQ(Ask(run, CF_DELETE), 1u) << "a delete question is still asked";
    EXPECT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(owner.settingsAsked, 1) << "settings are asked once per run";
    EXPECT_FALSE(run.cancelled);
}

// Go for all remembers CF_OVERWRITE; the later CF_OVERWRITE | CF_READONLY request has a flag
// beyond that, so it is asked again and this time skipped.
TEST_F(ConfirmRuns, OverwriteAllCoversPlainOverwritesButNotReadOnlyOnes) {
    ConfirmRun run;
    dialogs.replies = {{kDialogGo, true}, {kDialogSkip, false}};
    EXPECT_EQ(Ask(run, CF_OVERWRITE), 1u);
    EXPECT_EQ(Ask(run, CF_OVERWRITE), 1u);
    EXPECT_EQ(Ask(run, CF_OVERWRITE | CF_READONLY), 0u) << "a read-only target is asked about again";
    EXPECT_EQ(dialogs.asked, (std::vector<uint32_t>{CF_OVERWRITE, CF_OVERWRITE | CF_READONLY}));
}

TEST_F(ConfirmRuns, CancelStopsTheRun) {
    ConfirmRun run;
    dialogs.replies = {{kDialogCancel, false}};
    EXPECT_EQ(Ask(run, CF_DELETE), 0u);
    EXPECT_TRUE(run.cancelled);
}

// With every setting off, each request, read-only targets and non-empty folders included, is
// answered without a dialog and returns 1.
TEST_F(ConfirmRuns, WithEverythingOffNothingIsAskedAndDeletesRecycle) {
    owner.settings = {0, 0, 0, 0, 0};
    ConfirmRun run;
    run.multiple = true; // a selection of several items asks no more than one item
    for (uint32_t request : {CF_OVERWRITE, CF_OVERWRITE | CF_READONLY, CF_DELETE, CF_DELETE | CF_NONEMPTY})
        EXPECT_EQ(Ask(run, request), 1u) << request;
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_FALSE(run.permanentDelete) << "deletes go to the recycle bin";

    // A permanent-delete setting makes this run delete for good, yet the remembered dialog choice
    // stays as it was.
    owner.settings.permanentDelete = 1;
    ConfirmRun permanent;
    EXPECT_EQ(Ask(permanent, CF_DELETE), 1u);
    EXPECT_TRUE(permanent.permanentDelete);
    EXPECT_TRUE(LastChoiceRecycles()) << "the host's setting is not the user's choice";
}

// Ticking the box in the first run records that choice for the whole process; the second question
// then arrives without CF_RECYCLE, and leaving the box unticked there brings the bin back.
TEST_F(ConfirmRuns, TheRecycleChoiceIsRememberedForTheProcess) {
    ConfirmRun first;
    dialogs.replies = {{kDialogGo, false, true}};
    EXPECT_EQ(Ask(first, CF_DELETE), 1u);
    EXPECT_TRUE(first.permanentDelete);
    EXPECT_FALSE(LastChoiceRecycles());
    ConfirmRun second;
    dialogs.replies = {{kDialogGo, false, false}};
    EXPECT_EQ(Ask(second, CF_DELETE), 1u);
    EXPECT_EQ(dialogs.asked.back() & CF_RECYCLE, 0u) << "the next question starts with the box ticked";
    EXPECT_FALSE(second.permanentDelete);
    EXPECT_TRUE(LastChoiceRecycles());
}

// An overwrite answer passes through without touching run.permanentDelete or the remembered
// choice.
TEST_F(ConfirmRuns, OnlyADeleteQuestionDecidesAboutTheRecycleBin) {
    ConfirmRun run;
    dialogs.replies = {{kDialogGo, false}};
    EXPECT_EQ(Ask(run, CF_OVERWRITE), 1u);
    EXPECT_FALSE(run.permanentDelete) << "an overwrite question says nothing about deleting";
    EXPECT_TRUE(LastChoiceRecycles());
}

// Go for all on a non-empty folder covers the plain deletes of its contents, so only one question
// is asked.
TEST_F(ConfirmRuns, AcceptingANonEmptyFolderForAllCoversItsFiles) {
    ConfirmRun run;
    dialogs.replies = {{kDialogGo, true}};
    EXPECT_EQ(Ask(run, CF_DELETE | CF_NONEMPTY), 1u);
    EXPECT_EQ(Ask(run, CF_DELETE), 1u) << "the folder's files are not asked about one by one";
    EXPECT_EQ(dialogs.asked.size(), 1u);
}

// Skipping works the same way in reverse: skip for all on a plain delete also skips a non-empty
// folder.
TEST_F(ConfirmRuns, SkippingADeleteForAllSkipsNonEmptyFoldersToo) {
    ConfirmRun run;
    dialogs.replies = {{kDialogSkip, true}};
    EXPECT_EQ(Ask(run, CF_DELETE), 0u);
    EXPECT_EQ(Ask(run, CF_DELETE | CF_NONEMPTY), 0u);
    EXPECT_EQ(dialogs.asked.size(), 1u);
}

// Without settings every question goes to the owner as WM_SHELL_CONFIRM, and the owner's return
// value becomes the result; the settings are still queried only once per run.
TEST_F(ConfirmRuns, AHostWithoutSettingsAnswersEveryQuestionItself) {
    owner.giveSettings = false;
    owner.hostAnswer = 1;
    ConfirmRun run;
    EXPECT_EQ(Ask(run, CF_OVERWRITE), 1u);
    owner.hostAnswer = 0;
    EXPECT_EQ(Ask(run, CF_DELETE), 0u);
    ASSERT_EQ(owner.hostQuestions.size(), 2u);
    const ConfirmRequest& question = owner.hostQuestions[0];
    EXPECT_EQ(question.size, sizeof(ConfirmRequest));
    EXPECT_EQ(question.request, CF_OVERWRITE);
    EXPECT_EQ(question.kind, 0x10);
    EXPECT_STREQ(question.subject, L"\\target.txt");
    EXPECT_STREQ(question.source, L"\\source.txt");
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(owner.settingsAsked, 1);
    // CF_RECYCLE is added to the delete because the remembered choice, reset to true in SetUp,
    // recycles.
    EXPECT_EQ(owner.hostQuestions[1].request, CF_DELETE | CF_RECYCLE) << "the recycle bin is offered";
}

// The host answers through the request itself: an answer field of CF_OVERWRITE is remembered like
// a button for all, clearing CF_RECYCLE deletes for good, and CF_CANCEL_ALL cancels the run.
TEST_F(ConfirmRuns, AHostAnswersForAllCancelsOrDeletesForGoodInTheRequest) {
    owner.giveSettings = false;
    ConfirmRun run;
    owner.hostAnswer = 1;
    owner.answerField = CF_OVERWRITE; // yes to all
    EXPECT_EQ(Ask(run, CF_OVERWRITE), 1u);
    owner.answerField.reset();
    EXPECT_EQ(Ask(run, CF_OVERWRITE), 1u);
    EXPECT_EQ(owner.hostQuestions.size(), 1u) << "answered for all: not asked again";

    owner.clearRecycle = true; // delete for good
    EXPECT_EQ(Ask(run, CF_DELETE), 1u);
    EXPECT_TRUE(run.permanentDelete);
    EXPECT_TRUE(LastChoiceRecycles()) << "a host's choice does not change what the dialog offers next";

    owner.hostAnswer = 0;
    owner.answerField = CF_CANCEL_ALL;
    EXPECT_EQ(Ask(run, CF_DELETE | CF_READONLY), 0u);
    EXPECT_TRUE(run.cancelled);
}

// A null owner gets 0 and no dialog, so the operation does not go ahead.
TEST_F(ConfirmRuns, WithoutAnOwnerNothingIsAskedAndNothingDestroyed) {
    ConfirmRun run;
    EXPECT_EQ(ConfirmOperation(nullptr, run, CF_OVERWRITE, L"\\a", L"\\b", nullptr, nullptr), 0u);
    EXPECT_TRUE(dialogs.asked.empty());
}

// The exported prompt object is the same static object as TheFilePromptInfo; Release returns 0 and
// the export hands back the same pointer afterwards.
TEST(FilePromptInfoExport, IsTheOneStaticObject) {
    FilePromptInfo* prompt = VShellGetFilePromptInfo();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt, TheFilePromptInfo());
    EXPECT_EQ(prompt->Release(), 0);
    EXPECT_EQ(VShellGetFilePromptInfo(), prompt);
    // Answered by the settings alone: no dialog.
    ConfirmRequest request{};
    request.size = sizeof(request);
    request.request = CF_OVERWRITE | CF_MULTIPLE;
    const ConfirmSettings off = {0, 0, 0, 0, 0};
    // With all settings off, the overwrite is answered without a dialog; CF_MULTIPLE needs no
    // answer, so the answer field holds CF_OVERWRITE alone.
    EXPECT_EQ(prompt->Confirm(&request, &off), 1u);
    EXPECT_EQ(request.answer, CF_OVERWRITE);
    // A null request gets 0.
    EXPECT_EQ(prompt->Confirm(nullptr, &off), 0u);
}

} // namespace
