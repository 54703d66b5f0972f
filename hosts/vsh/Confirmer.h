// How vsh answers the shell's questions (replace this file? delete that one?). The shell asks the
// host through its owner window; vsh answers from its options, or, when it runs on a terminal and no
// option says otherwise, by asking the person at the terminal. Nothing in a run without a terminal
// ever waits: a question nobody answered leaves the item as it is.
#pragma once

#include "vshell/Confirm.h"

#include <string>

namespace vsh {

enum class ConfirmMode {
    Ask,     // ask on the terminal; without one, skip and say so
    Yes,     // --yes: go ahead with everything
    No,      // --no: the first question stops the whole command
    SkipAll, // --skip-all: leave every item that needs a question as it is, go on with the others
};

// The terminal, behind a seam for the tests.
struct Terminal {
    virtual bool Interactive() = 0;
    // Shows the question and reads one line; false at the end of input.
    virtual bool Ask(const std::wstring& question, std::wstring* reply) = 0;
    virtual void Note(const std::wstring& line) = 0;
    // Shows the question and reads one line without echoing it; false at the end of input or where
    // the input cannot be hidden.
    virtual bool AskSecret(const std::wstring&, std::wstring*) { return false; }
};

// The real one: standard input when it is a console or a terminal, standard error for the rest.
Terminal& ConsoleTerminal();

class Confirmer {
  public:
    Confirmer(ConfirmMode mode, Terminal& terminal) : m_mode(mode), m_terminal(terminal) {}

    // Deletes skip the recycle bin (rm --permanent).
    void SetPermanentDelete(bool permanent) { m_permanent = permanent; }

    // The answer to one question: true to go ahead. As the shell's own dialogs do, the answer
    // also goes into the request: "all" answers as the flags they apply to, a cancel as
    // CF_CANCEL_ALL, and a delete for good without CF_RECYCLE.
    bool Answer(ConfirmRequest& request);
    // The person (or --no) stopped the command; the command ends at its next step.
    bool Cancelled() const { return m_cancelled; }

    // The password of an encrypted archive entry, from the environment variable
    // kPasswordVariable (read once at start, see TakePasswordFromEnvironment), or else asked on the
    // terminal without echo. `again` after a wrong one: a password from the environment is not tried
    // twice. The password itself is never printed. False: nobody gave one (the read is cancelled).
    bool AnswerPassword(bool again, const std::wstring& entry, std::wstring* password);
    void SetPassword(std::wstring password) { m_password = std::move(password); }
    // Moves the variable's value into the Confirmer and removes it from vsh's environment, so that
    // no program vsh starts inherits it.
    void TakePasswordFromEnvironment();

    // The question as a person reads it.
    static std::wstring Describe(const ConfirmRequest& request);

  private:
    bool Decide(ConfirmRequest& request);

    ConfirmMode m_mode;
    Terminal& m_terminal;
    uint32_t m_yesToAll = 0; // kinds of question answered for all: CF_OVERWRITE, CF_DELETE
    uint32_t m_noToAll = 0;
    bool m_cancelled = false;
    bool m_permanent = false;
    std::wstring m_password;
};

constexpr wchar_t kPasswordVariable[] = L"VSH_ARCHIVE_PASSWORD";

} // namespace vsh
