// vsh's owner window.
#include "OwnerWindow.h"
#include "Console.h"
#include "vshell/Operations.h"

#include <string.h>

namespace vsh {
namespace {

constexpr wchar_t kClass[] = L"VshOwnerWindow";

// The archive module asks its owner for the password of an encrypted entry with this registered
// message before it shows a dialog (wParam 1 after a wrong password; lParam a PasswordRequest).
constexpr wchar_t kPasswordMessage[] = L"VZipShell.Password";
constexpr LRESULT kPasswordEntered = 1;
constexpr LRESULT kPasswordCancelled = 2;
constexpr size_t kPasswordChars = 64;
struct PasswordRequest {
    uint32_t size;
    const wchar_t* archive;
    const wchar_t* entry;
    wchar_t password[kPasswordChars];
    uint32_t remember;
};

LRESULT AnswerPassword(Confirmer& confirmer, bool again, PasswordRequest* request) {
    if (!request || request->size < sizeof(PasswordRequest)) return 0;
    std::wstring password;
    const std::wstring entry = std::wstring(request->archive ? request->archive : L"") + L"\\" +
                               (request->entry ? request->entry : L"");
    if (!confirmer.AnswerPassword(again, entry, &password)) return kPasswordCancelled;
    if (password.size() >= kPasswordChars) {
        SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
        return kPasswordCancelled;
    }
    wcscpy(request->password, password.c_str());
    SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
    // The archive keeps it for the rest of the run: one answer serves every entry.
    request->remember = 1;
    return kPasswordEntered;
}

} // namespace

OwnerWindow::OwnerWindow(Confirmer& confirmer, StdProgressInterface* progress)
    : m_confirmer(confirmer), m_progress(progress) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW cls{};
    cls.lpfnWndProc = Proc;
    cls.hInstance = instance;
    cls.lpszClassName = kClass;
    RegisterClassW(&cls); // fails harmlessly when a second window registers it again
    m_window = CreateWindowExW(0, kClass, L"vsh", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (m_window) SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

OwnerWindow::~OwnerWindow() {
    if (m_window) DestroyWindow(m_window);
}

LRESULT CALLBACK OwnerWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<OwnerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    static const UINT passwordMessage = RegisterWindowMessageW(kPasswordMessage);
    if (message == passwordMessage && passwordMessage != 0)
        return self ? AnswerPassword(self->m_confirmer, wParam != 0, reinterpret_cast<PasswordRequest*>(lParam))
                    : 0;
    switch (message) {
    case WM_SHELL_GETCONFIRMSETTINGS:
        // No settings: the size stays unset, so the shell asks vsh every question.
        return 0;
    case WM_SHELL_GETPROGRESS:
        return self ? reinterpret_cast<LRESULT>(self->m_progress) : 0;
    case WM_SHELL_CONFIRM: {
        auto* request = reinterpret_cast<ConfirmRequest*>(lParam);
        return self && request && self->m_confirmer.Answer(*request) ? 1 : 0;
    }
    case WM_SHELL_NOTIFY:
        return 0;
    case WM_SHELL_REPORTERROR: {
        // Printed, and the run goes on with the items that follow: what failed is named on
        // standard error and the exit code says that something did.
        const auto* report = reinterpret_cast<const ErrorReport*>(lParam);
        if (!report || !report->text) return 0;
        PrintReport(report->text);
        return report->ask ? IDYES : IDOK;
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace vsh
