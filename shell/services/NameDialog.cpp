// The name dialog behind VShellRenameDlg and VShellMkDirDlg.
#include "ConfirmLogic.h"
#include "DialogBase.h"
#include "DialogLayout.h"
#include "ErrorBox.h"
#include "Language.h"
#include "NameRules.h"
#include "ShellResources.h"
#include "vshell/Exports.h"
#include "vshell/Operations.h"

#include <shellapi.h>

#include <string>

namespace shell {
namespace {

// The size of every name buffer here, the caller's included: at most 259 characters and the
// terminator.
constexpr size_t kNameBuffer = 260;

// Asks the item's own handler for the name in the form `kind`; with no item or no handler, or when
// the handler writes nothing, the answer is the empty string the buffer started with.
std::wstring DisplayName(PIDL item, uint32_t kind) {
    wchar_t text[kNameBuffer] = L"";
    if (item && item->handler) item->handler->GetDisplayName(item, kind, text, kNameBuffer);
    return text;
}

// OnInit fills the dialog and Accept checks the typed name with CheckName, then either creates the
// folder or builds the new name; it stores the result and ends with 1. RunNameDialog reads Result
// only after DoModal answered 1.
class NameDialog final : public common::DialogBase {
  public:
    // Rename `item`, or (with `creating`) make a folder in the folder item `item`.
    NameDialog(HWND owner, PIDL item, bool creating, bool keepExtension)
        : DialogBase(IDD_NAME, owner), m_item(item), m_creating(creating), m_keepExtension(keepExtension) {}
    // The icon belongs to the dialog once SHGetFileInfoW handed it over.
    ~NameDialog() override {
        if (m_icon) DestroyIcon(m_icon);
    }
    const std::wstring& Result() const { return m_result; }

  protected:
    // When creating, the caption and the suggested name are the new-folder text and the label
    // shows the parent's display name; when renaming, the label shows the file name and the edit
    // shows the display form if the extension is kept, otherwise the file name.
    BOOL OnInit() override {
        SetFullScreen(false, false);
        SetMenuBar(IDM_NAME);
        SetBold(IDC_NAME_LABEL);
        wchar_t text[kNameBuffer];
        if (m_creating) SetWindowTextW(Window(), common::LoadStr(IDS_NEW_FOLDER, text, kNameBuffer));
        const bool folder = m_creating || IsFolderItem(m_item);
        SetDlgItemTextW(Window(), IDC_NAME_LABEL,
                        DisplayName(m_item, m_creating ? kShowDisplayName : kShowFileName).c_str());
        std::wstring initial;
        if (m_creating)
            initial = common::LoadStr(IDS_NEW_FOLDER, text, kNameBuffer);
        else
            initial = DisplayName(m_item, m_keepExtension ? kShowDisplayName : kShowFileName);
        HWND edit = GetDlgItem(Window(), IDC_NAME_EDIT);
        // The edit takes at most 259 characters, one less than the buffer Accept reads into.
        SendMessageW(edit, EM_LIMITTEXT, kMaxNameChars, 0);
        SetWindowTextW(edit, initial.c_str());
        // Selects all of it, so typing replaces the suggested name.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SHFILEINFOW info{};
        // With SHGFI_USEFILEATTRIBUTES the file is not looked at on disk: the icon follows only
        // the name and the folder or normal attribute given.
        const std::wstring name = m_creating ? initial : DisplayName(m_item, kShowFileName);
        if (SHGetFileInfoW(name.c_str(), folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &info,
                           sizeof(info), SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
            m_icon = info.hIcon;
        SendDlgItemMessageW(Window(), IDC_NAME_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_icon), 0);
        Layout();
        SetFocus(edit);
        // FALSE because the focus was already put on the edit by hand.
        return FALSE;
    }

    void Layout() override {
        DialogBase::Layout();
        DialogLayout layout(Window());
        // The icon and label go at the top, and the edit one margin below the lowest of them.
        const int y = layout.IconWithLines(IDC_NAME_ICON, {IDC_NAME_LABEL}, layout.Margin());
        layout.Line(IDC_NAME_EDIT, y + layout.Margin());
    }

    bool OnCommand(int control, int) override {
        // Both IDOK and command 702 accept the name; every other command is left unhandled.
        if (control != IDOK && control != 702) return false;
        Accept();
        return true;
    }

    bool OnMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) override {
        // Only this message is handled here; the result points to the static kAskEverything, which
        // outlives the call, and a non-null lParam receives the structure's size.
        if (message != WM_SHELL_GETCONFIRMSETTINGS) return false;
        // A namespace that asks while it creates the folder gets every question asked.
        if (lParam) *reinterpret_cast<uint32_t*>(lParam) = sizeof(ConfirmSettings);
        *result = reinterpret_cast<LRESULT>(&kAskEverything);
        return true;
    }

  private:
    void Accept() {
        wchar_t typed[kNameBuffer] = L"";
        GetDlgItemTextW(Window(), IDC_NAME_EDIT, typed, kNameBuffer);
        std::wstring name = typed;
        // Only a rename that keeps the extension adds one, and it goes to CheckName so that the
        // length and storability checks see the final name.
        const std::wstring extension =
            (!m_creating && m_keepExtension) ? DisplayName(m_item, kShowExtension) : std::wstring();
        // For a new folder this is the parent's kind word; it is 0 when there is no item.
        const uint16_t kind = m_item ? m_item->kind : 0;
        const bool folder = m_creating || IsFolderItem(m_item);
        // CheckName trims `name` in place, so the trimmed text is what gets created or returned; a
        // refusal keeps the dialog open with the focus back in the edit.
        if (const NameProblem problem = CheckName(&name, kind, folder, extension.c_str())) {
            ReportOperationError(problem.messageId, nullptr, nullptr,
                                 problem.messageId ? kNoErrorDetail : problem.code, false);
            SetFocus(GetDlgItem(Window(), IDC_NAME_EDIT));
            return;
        }
        if (m_creating) {
            // On failure the dialog stays open; CreateFolderIn has already reported it.
            if (!CreateFolderIn(name)) return;
            m_result = name;
        } else {
            // The returned name carries the extension again, cut so that the whole is at most 259
            // characters.
            m_result = WithExtension(name, extension.c_str());
        }
        End(1);
    }

    // Creates the folder through the parent's namespace; reports a failure and answers false.
    bool CreateFolderIn(const std::wstring& name) {
        ShellFolder* folder = nullptr;
        uint32_t code = kErrNotSupported;
        // A negative answer or a null folder counts as not supported; a folder that was obtained
        // is released on both paths.
        if (m_item && m_item->handler && m_item->handler->CreateFolder(Window(), &folder) >= 0 && folder) {
            code = folder->CreateFolder(m_item, name.c_str());
            // A nonzero code is a failure, reported with the namespace's own text for it.
            if (code) {
                const wchar_t* text = folder->GetErrorText(code);
                ReportOperationError(IDS_MKDIR_FAILED, nullptr, text, code, false);
            }
            folder->Release();
        } else {
            ReportOperationError(IDS_MKDIR_FAILED, nullptr, nullptr, code, false);
        }
        // The code stays kErrNotSupported when no folder was obtained, so the answer is false.
        return code == 0;
    }

    PIDL m_item;
    bool m_creating;
    bool m_keepExtension;
    HICON m_icon = nullptr;
    std::wstring m_result;
};

// Copies a name into the caller's 260-character buffer.
void Give(const std::wstring& name, wchar_t* buffer) {
    // Clamps the length: a 300-character name gives 259 characters, with the terminator at index
    // 259.
    const size_t length = name.size() < kNameBuffer - 1 ? name.size() : kNameBuffer - 1;
    name.copy(buffer, length);
    buffer[length] = 0;
}

} // namespace
} // namespace shell

namespace shell {
namespace {

// Runs the dialog; 0 and the name in the caller's buffer, or E_FAIL with an empty buffer.
HRESULT RunNameDialog(HWND owner, PIDL item, bool creating, bool keepExtension, wchar_t* name) {
    // Empties the caller's buffer first, so every failure leaves an empty string.
    if (name) name[0] = 0;
    if (!item || !item->handler || !name) return E_FAIL;
    try {
        NameDialog dialog(owner, item, creating, keepExtension);
        // Cancel, or any end other than 1, gives E_FAIL.
        if (dialog.DoModal() != 1) return E_FAIL;
        Give(dialog.Result(), name);
        return 0;
    } catch (...) {
        name[0] = 0;
        return E_FAIL;
    }
}

} // namespace
} // namespace shell

extern "C" HRESULT VShellRenameDlg(HWND owner, PIDL item, wchar_t* name, BOOL keepExtension) {
    // Any nonzero BOOL counts as keeping the extension.
    return shell::RunNameDialog(owner, item, false, keepExtension != FALSE, name);
}

extern "C" HRESULT VShellMkDirDlg(HWND owner, PIDL parent, wchar_t* name) {
    // `parent` is the folder in which the new one is made; no extension is ever added.
    return shell::RunNameDialog(owner, parent, true, false, name);
}
