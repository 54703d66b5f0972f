// How vsh answers the shell's questions: from its options, on a (scripted) terminal, or not at all
// when nobody can be asked; and its owner window, as the shell talks to it.
#include "Confirmer.h"
#include "OwnerWindow.h"
#include "vshell/Operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vsh;

namespace {

// Fake terminal that records every question and note and serves scripted replies from the front.
class ScriptedTerminal final : public Terminal {
  public:
    bool interactive = true;
    std::vector<std::wstring> replies; // an exhausted script is the end of input
    std::vector<std::wstring> questions, notes;

    bool Interactive() override { return interactive; }
    bool Ask(const std::wstring& question, std::wstring* reply) override {
        questions.push_back(question);
        // An empty script makes Ask fail, which the Confirmer takes as the end of input.
        if (replies.empty()) return false;
        *reply = replies.front();
        replies.erase(replies.begin());
        return true;
    }
    void Note(const std::wstring& line) override { notes.push_back(line); }
    // Secret questions use the same script and are recorded among the questions.
    bool AskSecret(const std::wstring& question, std::wstring* reply) override { return Ask(question, reply); }
};

// The answer field starts at zero. Subject and source default to a typical overwrite.
ConfirmRequest Question(uint32_t flags, const wchar_t* subject = L"\\a.txt",
                        const wchar_t* source = L"/tmp/a.txt") {
    ConfirmRequest request{};
    request.size = sizeof(request);
    request.request = flags;
    request.subject = subject;
    request.source = source;
    return request;
}

// The request is taken by value, so whatever Answer writes into it is lost. Tests that check
// written fields call Answer directly.
bool Ask(Confirmer& confirmer, ConfirmRequest request) { return confirmer.Answer(request); }

TEST(Confirmer, OptionsAnswerWithoutAsking) {
    const struct {
        ConfirmMode mode;
        bool answer;
        bool cancelled;
    } cases[] = {{ConfirmMode::Yes, true, false},
                 {ConfirmMode::SkipAll, false, false},
                 {ConfirmMode::No, false, true}};
    for (const auto& c : cases) {
        ScriptedTerminal terminal;
        Confirmer confirmer(c.mode, terminal);
        EXPECT_EQ(Ask(confirmer, Question(CF_OVERWRITE)), c.answer);
        // For No, the first question already cancels, so the second is also refused.
        EXPECT_EQ(Ask(confirmer, Question(CF_DELETE | CF_NONEMPTY)), c.answer && !c.cancelled);
        EXPECT_EQ(confirmer.Cancelled(), c.cancelled);
        // Only the Ask mode ever puts a question to the terminal.
        EXPECT_TRUE(terminal.questions.empty());
    }
}

TEST(Confirmer, WithoutATerminalNothingIsDoneAndThePersonIsTold) {
    ScriptedTerminal terminal;
    terminal.interactive = false;
    Confirmer confirmer(ConfirmMode::Ask, terminal);
    EXPECT_FALSE(Ask(confirmer, Question(CF_OVERWRITE)));
    EXPECT_FALSE(confirmer.Cancelled()) << "the other items go on";
    EXPECT_TRUE(terminal.questions.empty()) << "nothing waits for an answer";
    ASSERT_EQ(terminal.notes.size(), 1u);
    // The note names both files and the option that would have answered the question.
    EXPECT_NE(terminal.notes[0].find(L"replace '\\a.txt' with '/tmp/a.txt'"), std::wstring::npos);
    EXPECT_NE(terminal.notes[0].find(L"--yes"), std::wstring::npos);
}

TEST(Confirmer, TheTerminalAnswersOneOrAllOfAKind) {
    ScriptedTerminal terminal;
    // Trace: "maybe" is unclear and asked again, then "y" accepts the first question, and "N" (any
    // case) refuses the second. "  a" (spaces skipped) accepts the third and, unasked, the fourth
    // overwrite. "s" skips this delete and, unasked, the next, for five questions in all.
    terminal.replies = {L"maybe\n", L"y\n", L"N\n", L"  a\n", L"s\n"};
    Confirmer confirmer(ConfirmMode::Ask, terminal);
    EXPECT_TRUE(Ask(confirmer, Question(CF_OVERWRITE))) << "an unclear reply is asked again";
    EXPECT_FALSE(Ask(confirmer, Question(CF_OVERWRITE)));
    EXPECT_TRUE(Ask(confirmer, Question(CF_OVERWRITE)));
    EXPECT_TRUE(Ask(confirmer, Question(CF_OVERWRITE | CF_READONLY))) << "all replacements";
    EXPECT_FALSE(Ask(confirmer, Question(CF_DELETE))) << "deletes are their own kind: skip all";
    EXPECT_FALSE(Ask(confirmer, Question(CF_DELETE)));
    EXPECT_EQ(terminal.questions.size(), 5u);
    EXPECT_FALSE(confirmer.Cancelled());
}

TEST(Confirmer, CancelOrTheEndOfInputStopsEverything) {
    // An explicit cancel and an empty script (end of input) must end the same way.
    for (const std::vector<std::wstring>& replies :
         {std::vector<std::wstring>{L"c\n"}, std::vector<std::wstring>{}}) {
        ScriptedTerminal terminal;
        terminal.replies = replies;
        Confirmer confirmer(ConfirmMode::Ask, terminal);
        EXPECT_FALSE(Ask(confirmer, Question(CF_DELETE)));
        EXPECT_TRUE(confirmer.Cancelled());
        EXPECT_FALSE(Ask(confirmer, Question(CF_OVERWRITE)));
        EXPECT_EQ(terminal.questions.size(), 1u) << "nothing more is asked";
    }
}

TEST(Confirmer, AnswersGoBackInTheRequestAsTheShellsDialogsGiveThem) {
    ScriptedTerminal terminal;
    Confirmer yes(ConfirmMode::Yes, terminal);
    ConfirmRequest request = Question(CF_DELETE | CF_RECYCLE);
    EXPECT_TRUE(yes.Answer(request));
    // Yes writes the request's own flags back as the answer, so it covers every alike question.
    EXPECT_EQ(request.answer, CF_DELETE | CF_RECYCLE) << "yes to every question like it";
    yes.SetPermanentDelete(true);
    request = Question(CF_DELETE | CF_RECYCLE);
    EXPECT_TRUE(yes.Answer(request));
    // With permanent delete set, CF_RECYCLE is cleared from the request itself.
    EXPECT_EQ(request.request & CF_RECYCLE, 0u) << "deleted for good";
    Confirmer no(ConfirmMode::No, terminal);
    request = Question(CF_OVERWRITE);
    EXPECT_FALSE(no.Answer(request));
    // CF_CANCEL_ALL is the answer with every bit set.
    EXPECT_EQ(request.answer, CF_CANCEL_ALL) << "the whole operation stops";
}

TEST(Confirmer, AROMFileIsNeverTouched) {
    ScriptedTerminal terminal;
    Confirmer confirmer(ConfirmMode::Yes, terminal);
    // Even under Yes, a ROM item is refused, and the refusal is noted once.
    EXPECT_FALSE(Ask(confirmer, Question(CF_DELETE | CF_ROM)));
    EXPECT_EQ(terminal.notes.size(), 1u);
}

TEST(Confirmer, QuestionsReadAsSentences) {
    EXPECT_EQ(Confirmer::Describe(Question(CF_OVERWRITE | CF_READONLY, L"\\x", nullptr)),
              L"replace the read-only file '\\x'");
    EXPECT_EQ(Confirmer::Describe(Question(CF_DELETE | CF_NONEMPTY, L"\\d")),
              L"delete the folder '\\d' and everything in it");
    EXPECT_EQ(Confirmer::Describe(Question(CF_DELETE, L"\\f")), L"delete '\\f'");
}

TEST(OwnerWindow, GivesNoSettingsAndAnswersEachQuestion) {
    ScriptedTerminal terminal;
    Confirmer confirmer(ConfirmMode::Yes, terminal);
    OwnerWindow owner(confirmer, nullptr);
    ASSERT_NE(owner.Handle(), nullptr);
    uint32_t size = 0;
    // lParam points at a size that must stay 0.
    EXPECT_EQ(SendMessageW(owner.Handle(), WM_SHELL_GETCONFIRMSETTINGS, 0, reinterpret_cast<LPARAM>(&size)),
              0);
    EXPECT_EQ(size, 0u) << "so that the shell asks vsh, and shows no dialog of its own";
    ConfirmRequest request = Question(CF_OVERWRITE);
    EXPECT_EQ(SendMessageW(owner.Handle(), WM_SHELL_CONFIRM, 0, reinterpret_cast<LPARAM>(&request)), 1);
    Confirmer skipping(ConfirmMode::SkipAll, terminal);
    OwnerWindow other(skipping, nullptr);
    // The same request is answered again. Its answer field, written by the first call, doesn't
    // make the skipping Confirmer accept it.
    EXPECT_EQ(SendMessageW(other.Handle(), WM_SHELL_CONFIRM, 0, reinterpret_cast<LPARAM>(&request)), 0);
}

// The archive module's password request, as it sends it.
struct PasswordRequest {
    uint32_t size;
    const wchar_t* archive;
    const wchar_t* entry;
    // The window writes the password here.
    wchar_t password[64];
    uint32_t remember;
};

LRESULT AskOwner(HWND owner, bool again, PasswordRequest* request) {
    *request = PasswordRequest{};
    request->size = sizeof(*request);
    request->archive = L"Z:\\tmp\\a.zip";
    request->entry = L"secret.txt";
    // RegisterWindowMessageW gives the same id for the same name, so the window recognizes the
    // message. wParam 1 marks a retry after a wrong password. The tests read 1 as answered and 2
    // as cancelled.
    return SendMessageW(owner, RegisterWindowMessageW(L"VZipShell.Password"), again ? 1 : 0,
                        reinterpret_cast<LPARAM>(request));
}

TEST(OwnerWindow, AnswersThePasswordFromTheEnvironmentOnceAndNeverShowsIt) {
    ScriptedTerminal terminal;
    terminal.interactive = false;
    Confirmer confirmer(ConfirmMode::Ask, terminal);
    SetEnvironmentVariableW(kPasswordVariable, L"pa55-word");
    confirmer.TakePasswordFromEnvironment();
    // Taking the password removes it from the environment.
    EXPECT_EQ(GetEnvironmentVariableW(kPasswordVariable, nullptr, 0), 0u) << "no child inherits it";
    OwnerWindow owner(confirmer, nullptr);
    PasswordRequest request;
    EXPECT_EQ(AskOwner(owner.Handle(), false, &request), 1);
    EXPECT_STREQ(request.password, L"pa55-word");
    // A wrong one is not tried again: the read ends (cancelled) and the note names the entry only.
    EXPECT_EQ(AskOwner(owner.Handle(), true, &request), 2);
    ASSERT_EQ(terminal.notes.size(), 1u);
    EXPECT_NE(terminal.notes[0].find(L"secret.txt"), std::wstring::npos);
    // The note must not reveal the password.
    EXPECT_EQ(terminal.notes[0].find(L"pa55"), std::wstring::npos);
}

TEST(OwnerWindow, AsksThePasswordOnTheTerminalOrCancelsWithoutOne) {
    ScriptedTerminal terminal;
    // The first reply answers the first request. The empty second reply cancels the retry.
    terminal.replies = {L"typed", L""};
    Confirmer confirmer(ConfirmMode::Yes, terminal);
    OwnerWindow owner(confirmer, nullptr);
    PasswordRequest request;
    EXPECT_EQ(AskOwner(owner.Handle(), false, &request), 1);
    EXPECT_STREQ(request.password, L"typed");
    EXPECT_EQ(AskOwner(owner.Handle(), true, &request), 2) << "an empty line cancels";
    ScriptedTerminal none;
    none.interactive = false;
    Confirmer quiet(ConfirmMode::Yes, none);
    OwnerWindow other(quiet, nullptr);
    // Without a terminal the request is cancelled without asking. The note names the environment
    // variable to use.
    EXPECT_EQ(AskOwner(other.Handle(), false, &request), 2);
    EXPECT_TRUE(none.questions.empty());
    ASSERT_EQ(none.notes.size(), 1u);
    EXPECT_NE(none.notes[0].find(L"VSH_ARCHIVE_PASSWORD"), std::wstring::npos);
}

} // namespace
