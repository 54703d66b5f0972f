// The password prompt for encrypted entries: the owner's answer, or the "Enter password" dialog.
#include "PasswordPrompt.h"
#include "ArchiveFile.h"
#include "ColumnProvider.h"
#include "Resources.h"

#include <string.h>

namespace zipshell {
namespace {

// Entries take at most 62 characters of what is typed.
constexpr int kTypedChars = 62;

struct DialogState {
    PasswordRequest* request;
    bool again;
};

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* state = reinterpret_cast<DialogState*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetDlgItemTextW(dialog, IDC_PASSWORD_PROMPT,
                        ModuleString(state->again ? IDS_REENTER_PASSWORD : IDS_ENTER_PASSWORD).c_str());
        SendDlgItemMessageW(dialog, IDC_PASSWORD, EM_LIMITTEXT, kTypedChars, 0);
        CheckDlgButton(dialog, IDC_REMEMBER_PASSWORD, state->request->remember ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    case WM_COMMAND: {
        auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (LOWORD(wParam) == IDOK && state) {
            wchar_t* password = state->request->password;
            GetDlgItemTextW(dialog, IDC_PASSWORD, password, kTypedChars + 1);
            if (!password[0]) {
                MessageBoxW(dialog, ModuleString(IDS_PASSWORD_REQUIRED).c_str(),
                            ModuleString(IDS_ERROR_TITLE).c_str(), MB_OK | MB_ICONERROR);
                return TRUE;
            }
            state->request->remember = IsDlgButtonChecked(dialog, IDC_REMEMBER_PASSWORD) == BST_CHECKED;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// The owner's answer, or the dialog's.
bool Prompt(HWND owner, PasswordRequest* request, bool again) {
    static const UINT message = RegisterWindowMessageW(kPasswordMessageName);
    if (owner && message) {
        const LRESULT answer = SendMessageW(owner, message, again ? 1 : 0, reinterpret_cast<LPARAM>(request));
        if (answer == kPasswordCancelled) return false;
        if (answer == kPasswordEntered) return request->password[0] != 0;
    }
    DialogState state{request, again};
    return DialogBoxParamW(ModuleInstance(), MAKEINTRESOURCEW(IDD_ENTER_PASSWORD), owner, PasswordDialogProc,
                           reinterpret_cast<LPARAM>(&state)) == IDOK;
}

} // namespace

bool AskPassword(HWND owner, ArchiveFile* archive, const wchar_t* entry, bool again) {
    PasswordRequest request{};
    request.size = sizeof(request);
    request.archive = archive->Path().c_str();
    request.entry = entry;
    request.remember = archive->rememberPassword;
    const bool given = Prompt(owner, &request, again);
    request.password[kPasswordChars - 1] = 0;
    if (given) {
        archive->ForgetPassword();
        archive->password = request.password;
        archive->rememberPassword = request.remember != 0;
    }
    SecureZeroMemory(request.password, sizeof(request.password));
    return given;
}

} // namespace zipshell
