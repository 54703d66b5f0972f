// The password prompt for encrypted entries: the owner's answer, or the "Enter password" dialog.
#include "PasswordPrompt.h"
#include "ArchiveFile.h"
#include "DialogBase.h"
#include "Language.h"
#include "Resources.h"
#include "pocketshell/PocketShell.h"

#include <string.h>
#include <string>

namespace zipshell {
namespace {

// Entries take at most 62 characters of what is typed.
constexpr int kTypedChars = 62;

// The full-screen dialog: the prompt, the masked password and "Remember password", with OK and
// Cancel on the soft keys. The typed text goes straight into the request's buffer and the edit is
// emptied when the dialog ends, so no other copy outlives it.
class PasswordDialog final : public common::DialogBase {
  public:
    PasswordDialog(HWND owner, PasswordRequest* request, bool again)
        : DialogBase(IDD_ENTER_PASSWORD, owner), m_request(request), m_again(again) {}

  protected:
    BOOL OnInit() override {
        SetFullScreen(false, false);
        SetMenuBar(IDM_ENTER_PASSWORD);
        SetBold(IDC_PASSWORD_PROMPT);
        wchar_t prompt[128];
        SetDlgItemTextW(Window(), IDC_PASSWORD_PROMPT,
                        common::LoadStr(m_again ? IDS_REENTER_PASSWORD : IDS_ENTER_PASSWORD, prompt, 128));
        HWND edit = GetDlgItem(Window(), IDC_PASSWORD);
        SendMessageW(edit, EM_LIMITTEXT, kTypedChars, 0);
        CheckDlgButton(Window(), IDC_REMEMBER_PASSWORD, m_request->remember ? BST_CHECKED : BST_UNCHECKED);
        Layout();
        SetFocus(edit);
        return FALSE;
    }

    // Top to bottom across the whole width, each control as high as its text needs in the
    // dialog's font: the same at 96 and 192 DPI and in every language.
    void Layout() override {
        DialogBase::Layout();
        RECT units = {4, 0, 0, 0};
        MapDialogRect(Window(), &units);
        const int margin = units.left > 0 ? units.left : 4;
        RECT client;
        GetClientRect(Window(), &client);
        const int width = client.right - 2 * margin;
        if (width <= 0) return;
        int y = margin;
        y = Place(IDC_PASSWORD_PROMPT, y, width, margin, TextHeight(IDC_PASSWORD_PROMPT, width)) + margin;
        y = Place(IDC_PASSWORD, y, width, margin, EditHeight()) + margin;
        const int box = GetSystemMetrics(SM_CXMENUCHECK) + 2 * margin;
        Place(IDC_REMEMBER_PASSWORD, y, width, margin,
              TextHeight(IDC_REMEMBER_PASSWORD, width - box) + margin);
    }

    bool OnCommand(int control, int) override {
        if (control != IDOK && control != 702) return false;
        Accept();
        return true;
    }

    void OnEnd(INT_PTR) override {
        // The edit keeps its own copy of the text while it lives, and emptying it only frees that
        // copy: the typed characters are overwritten in place first (a text of the same length
        // fits the edit's buffer), then the edit is emptied.
        const int length = GetWindowTextLengthW(GetDlgItem(Window(), IDC_PASSWORD));
        if (length > 0) {
            std::wstring filler(static_cast<size_t>(length), L'\x2022');
            SetDlgItemTextW(Window(), IDC_PASSWORD, filler.c_str());
        }
        SetDlgItemTextW(Window(), IDC_PASSWORD, L"");
    }

  private:
    void Accept() {
        wchar_t* password = m_request->password;
        GetDlgItemTextW(Window(), IDC_PASSWORD, password, kTypedChars + 1);
        if (!password[0]) {
            Refuse();
            SetFocus(GetDlgItem(Window(), IDC_PASSWORD));
            return;
        }
        m_request->remember = IsDlgButtonChecked(Window(), IDC_REMEMBER_PASSWORD) == BST_CHECKED;
        End(IDOK);
    }

    // "Password Required" in the device's message box, its button named in the dialog's language.
    void Refuse() const {
        wchar_t text[128], title[64], ok[32];
        common::LoadStr(IDS_PASSWORD_REQUIRED, text, 128);
        common::LoadStr(IDS_ERROR_TITLE, title, 64);
        platform::MessageBoxLabels labels;
        labels.ok = common::LoadStr(IDS_BUTTON_OK, ok, 32);
        platform::DeviceMessageBox(Window(), text, title, MB_OK | MB_ICONERROR, &labels);
    }

    int Place(int id, int y, int width, int margin, int height) const {
        SetWindowPos(GetDlgItem(Window(), id), nullptr, margin, y, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return y + height;
    }

    HFONT Font(HWND control) const {
        return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    }

    // Height of the control's text wrapped at `width`, at least one line.
    int TextHeight(int id, int width) const {
        HWND control = GetDlgItem(Window(), id);
        wchar_t text[256] = L"";
        GetWindowTextW(control, text, 256);
        HDC dc = GetDC(control);
        HGDIOBJ old = SelectObject(dc, Font(control));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        RECT needed = {0, 0, width > 1 ? width : 1, 0};
        if (text[0])
            DrawTextW(dc, text, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
        const int line = metrics.tmHeight + metrics.tmExternalLeading;
        return needed.bottom > line ? needed.bottom : line;
    }

    // One line of the edit's font with room for its border.
    int EditHeight() const {
        HWND edit = GetDlgItem(Window(), IDC_PASSWORD);
        HDC dc = GetDC(edit);
        HGDIOBJ old = SelectObject(dc, Font(edit));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(edit, dc);
        RECT template14 = {0, 0, 0, 14};
        MapDialogRect(Window(), &template14);
        const int needed = metrics.tmHeight + 4 * GetSystemMetrics(SM_CYEDGE);
        return needed > template14.bottom ? needed : template14.bottom;
    }

    PasswordRequest* m_request;
    bool m_again;
};

// The owner's answer, or the dialog's.
bool Prompt(HWND owner, PasswordRequest* request, bool again) {
    static const UINT message = RegisterWindowMessageW(kPasswordMessageName);
    if (owner && message) {
        const LRESULT answer = SendMessageW(owner, message, again ? 1 : 0, reinterpret_cast<LPARAM>(request));
        if (answer == kPasswordCancelled) return false;
        if (answer == kPasswordEntered) return request->password[0] != 0;
    }
    PasswordDialog dialog(owner, request, again);
    return dialog.DoModal() == IDOK;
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
