// vsh's answers to the shell's questions.
#include "Confirmer.h"

#include <io.h>
#include <stdio.h>
#include <windows.h>

namespace vsh {
namespace {

// Keeps only the question-kind bits, so "all" answers are stored per kind: an overwrite and a
// delete are remembered apart, and a request with neither bit gives 0 and never matches a stored
// answer.
uint32_t KindOf(uint32_t request) {
    return request & (CF_OVERWRITE | CF_DELETE);
}

// A null path shows as two quotes with nothing between them.
std::wstring Quoted(const wchar_t* path) {
    return std::wstring(L"'") + (path ? path : L"") + L"'";
}

class RealTerminal final : public Terminal {
  public:
    // GetConsoleMode succeeds only on a console handle, so input redirected from a file or pipe
    // also counts as not interactive.
    bool Interactive() override {
        // A console (a terminal): /dev/null and other character devices are no one to ask.
        DWORD mode = 0;
        return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
    }
    bool Ask(const std::wstring& question, std::wstring* reply) override {
        // stdout is fully buffered by wmain, so pending listing output is flushed before the
        // question goes to stderr.
        fflush(stdout);
        fwprintf(stderr, L"vsh: %ls ", question.c_str());
        fflush(stderr);
        wchar_t line[256];
        // At most 255 characters are read, and the reply keeps its line break when the break fits;
        // Decide looks only at the first non-blank character, so the break does not matter there.
        if (!fgetws(line, 256, stdin)) return false;
        *reply = line;
        return true;
    }
    void Note(const std::wstring& line) override {
        fflush(stdout);
        fwprintf(stderr, L"vsh: %ls\n", line.c_str());
    }
    bool AskSecret(const std::wstring& question, std::wstring* reply) override {
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        // Echo is switched off by clearing ENABLE_ECHO_INPUT; where stdin is not a console this
        // fails and nothing is read, so a secret never comes from a pipe.
        if (!GetConsoleMode(input, &mode) || !SetConsoleMode(input, mode & ~ENABLE_ECHO_INPUT)) return false;
        fflush(stdout);
        fwprintf(stderr, L"vsh: %ls ", question.c_str());
        fflush(stderr);
        wchar_t line[256];
        DWORD read = 0;
        // One slot of the 256 is left unused; a typed line arrives with its CR LF, which the loop
        // below strips.
        const bool got = ReadConsoleW(input, line, 255, &read, nullptr) && read > 0;
        // The saved mode is restored whether or not the read succeeded.
        SetConsoleMode(input, mode);
        // The person's Enter was not echoed, so the line break is written here.
        fputws(L"\n", stderr);
        if (got) {
            while (read > 0 && (line[read - 1] == L'\n' || line[read - 1] == L'\r')) --read;
            reply->assign(line, read);
        }
        // The stack copy is wiped on every path; only the reply keeps the secret.
        SecureZeroMemory(line, sizeof(line));
        return got;
    }
};

} // namespace

// A function-local static, built on the first call and shared by every caller.
Terminal& ConsoleTerminal() {
    static RealTerminal terminal;
    return terminal;
}

// Any request without CF_OVERWRITE is worded as a delete. Example: CF_OVERWRITE|CF_READONLY with
// subject a.txt and source b.txt gives "replace the read-only file 'a.txt' with 'b.txt'".
std::wstring Confirmer::Describe(const ConfirmRequest& request) {
    const uint32_t flags = request.request;
    std::wstring what;
    if (flags & CF_OVERWRITE) {
        what = (flags & CF_READONLY) ? L"replace the read-only file " : L"replace ";
        what += Quoted(request.subject);
        if (request.source) what += L" with " + Quoted(request.source);
    } else {
        if (flags & CF_NONEMPTY)
            what = L"delete the folder " + Quoted(request.subject) + L" and everything in it";
        else
            what = ((flags & CF_READONLY) ? L"delete the read-only file " : L"delete ") +
                   Quoted(request.subject);
        // The recycle-bin note follows either delete wording, including the folder one.
        if (flags & CF_NOT_RECYCLABLE) what += L" for good (it cannot go to the recycle bin)";
    }
    return what;
}

void Confirmer::TakePasswordFromEnvironment() {
    wchar_t value[256];
    // The return value is 0 when the variable is unset, and the needed size (256 or more) when it
    // does not fit. Only 1..255 is taken, so an over-long value is ignored but still removed
    // below.
    const DWORD length = GetEnvironmentVariableW(kPasswordVariable, value, 256);
    if (length > 0 && length < 256) m_password.assign(value, length);
    SecureZeroMemory(value, sizeof(value));
    SetEnvironmentVariableW(kPasswordVariable, nullptr);
}

bool Confirmer::AnswerPassword(bool again, const std::wstring& entry, std::wstring* password) {
    // After a cancel, no later password request is answered.
    if (m_cancelled) return false;
    if (!m_password.empty()) {
        // `again` means the last password failed, and the environment's password is the only one
        // there is, so a second try would fail the same way.
        if (again) {
            m_terminal.Note(std::wstring(L"the password in ") + kPasswordVariable + L" does not open '" + entry +
                            L"'");
            return false;
        }
        *password = m_password;
        return true;
    }
    if (!m_terminal.Interactive()) {
        m_terminal.Note(L"'" + entry + L"' is encrypted: no password (set " + kPasswordVariable + L")");
        return false;
    }
    std::wstring reply;
    const std::wstring question = std::wstring(again ? L"wrong password; password" : L"password") + L" for '" +
                                  entry + L"' (empty line cancels):";
    // AskSecret failing (not a console, end of input) and an empty line both count as no password.
    if (!m_terminal.AskSecret(question, &reply) || reply.empty()) return false;
    *password = std::move(reply);
    return true;
}

bool Confirmer::Answer(ConfirmRequest& request) {
    // The cleared bit goes back to the shell with the request; only deletes are touched.
    if (m_permanent && (request.request & CF_DELETE)) request.request &= ~CF_RECYCLE;
    const bool go = Decide(request);
    // Set after Decide, so it covers a cancel made in this call as well as one from an earlier
    // call.
    if (m_cancelled) request.answer = CF_CANCEL_ALL;
    return go;
}

// The order matters: cancel, ROM, then mode, then stored "all" answers, and only then the
// terminal. A ROM item is therefore refused even under --yes.
bool Confirmer::Decide(ConfirmRequest& request) {
    if (m_cancelled) return false;
    const uint32_t kind = KindOf(request.request);
    // A ROM file can only be shadowed or skipped; vsh never does either behind the person's back.
    if (request.request & CF_ROM) {
        m_terminal.Note(Describe(request) + L": it is in ROM; left as it is");
        return false;
    }
    switch (m_mode) {
    case ConfirmMode::Yes:
        request.answer = request.request; // and every further question like it
        return true;
    case ConfirmMode::No:
        // Every later question then returns false at the first check without printing anything.
        m_cancelled = true;
        m_terminal.Note(Describe(request) + L"? no: stopped");
        return false;
    case ConfirmMode::SkipAll:
        m_terminal.Note(Describe(request) + L"? skipped");
        return false;
    case ConfirmMode::Ask:
        break;
    }
    // Example: after "a" on an overwrite, m_yesToAll holds CF_OVERWRITE, so later overwrites go
    // ahead unasked while deletes are still asked.
    if (m_yesToAll & kind) return true;
    if (m_noToAll & kind) return false;
    if (!m_terminal.Interactive()) {
        m_terminal.Note(Describe(request) + L"? skipped (no terminal to ask; --yes goes ahead)");
        return false;
    }
    // The question repeats on an empty or blank line and on any letter not handled below.
    for (;;) {
        std::wstring reply;
        // End of input counts as a cancel, so a closed stdin cannot loop forever.
        if (!m_terminal.Ask(Describe(request) + L"? [y]es, [n]o, [a]ll, [s]kip all, [c]ancel:", &reply)) {
            m_cancelled = true;
            return false;
        }
        const size_t first = reply.find_first_not_of(L" \t");
        // An empty or all-blank reply gives 0, which matches no case and asks again.
        const wchar_t letter = first == std::wstring::npos ? 0 : static_cast<wchar_t>(towlower(reply[first]));
        switch (letter) {
        case L'y':
            return true;
        case L'n':
            return false;
        case L'a':
            m_yesToAll |= kind;
            request.answer = request.request;
            return true;
        case L's':
            m_noToAll |= kind;
            request.answer = request.request;
            return false;
        case L'c':
        // "q" is accepted as a second spelling of cancel.
        case L'q':
            m_cancelled = true;
            return false;
        }
    }
}

} // namespace vsh
