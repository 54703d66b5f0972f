// The built-in overwrite and delete questions.
#include "Confirmation.h"
#include "ConfirmTexts.h"
#include "DateTime.h"
#include "DialogBase.h"
#include "DialogLayout.h"
#include "Language.h"
#include "ShellResources.h"
#include "device/Device.h"

#include <shellapi.h>

#include <memory>
#include <string>

namespace shell {
namespace {

// The read-only bit of the file attributes, tested to pick the read-only wording of the overwrite
// label.
constexpr uint32_t kReadOnly = 0x1;

// A file's large system icon (looked up by name and attributes), or the dialog's own picture.
class FileIcon {
  public:
    // SHGFI_USEFILEATTRIBUTES makes the lookup go by the name and the given attributes alone.
    // Attributes of 0 become FILE_ATTRIBUTE_NORMAL. A null path or a failed lookup leaves m_icon
    // null, so Show falls back to the library icon.
    FileIcon(const wchar_t* path, uint32_t attributes) {
        SHFILEINFOW info{};
        if (path &&
            SHGetFileInfoW(path, attributes ? attributes : FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                           SHGFI_ICON | SHGFI_LARGEICON | SHGFI_USEFILEATTRIBUTES) &&
            info.hIcon)
            m_icon = info.hIcon;
    }
    // The icon from SHGetFileInfoW belongs to this object. Copying is deleted so that it is
    // destroyed only once.
    ~FileIcon() {
        if (m_icon) DestroyIcon(m_icon);
    }
    FileIcon(const FileIcon&) = delete;
    FileIcon& operator=(const FileIcon&) = delete;
    // Shows the icon on a static control, or icon resource `fallback` of the library.
    void Show(HWND dialog, int control, UINT fallback) const {
        HICON icon = m_icon;
        // The fallback is loaded with LR_SHARED and never stored in m_icon, so the destructor does
        // not destroy it.
        if (!icon)
            icon = static_cast<HICON>(LoadImageW(common::OwnInstance(), MAKEINTRESOURCEW(fallback),
                                                 IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                 GetSystemMetrics(SM_CYICON), LR_SHARED));
        SendDlgItemMessageW(dialog, control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }

  private:
    HICON m_icon = nullptr;
};

// What is known of a file: from its find data, or looked up by its path.
bool Describe(const wchar_t* path, const CeFindData* data, uint32_t* attributes, uint64_t* size,
              FILETIME* time) {
    // Find data, when given, wins and the file is not looked up at all.
    if (data) {
        *attributes = data->attributes;
        *size = (static_cast<uint64_t>(data->sizeHigh) << 32) | data->sizeLow;
        *time = data->lastWriteTime;
        return true;
    }
    WIN32_FILE_ATTRIBUTE_DATA found;
    // On false the outputs are untouched, so callers keep their zero-initialized values.
    if (!path || !platform::DevGetAttributesEx(path, &found)) return false;
    *attributes = found.dwFileAttributes;
    *size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    *time = found.ftLastWriteTime;
    return true;
}

// "<size>KB, <date> <time>", or "" when nothing is known of the file.
std::wstring DetailsLine(bool known, uint64_t size, const FILETIME& time) {
    // An unknown file gets a blank details line rather than a zero size and date.
    if (!known) return {};
    wchar_t when[64] = L"";
    common::FormatFileTime(time, when, 64, true);
    wchar_t format[64] = L"";
    common::LoadStr(IDS_SIZE_DATE, format, 64);
    // The size text is filled into the loaded format first, and the date is then filled into the
    // result.
    std::wstring line = FormatWithText(format, KilobytesText(size).c_str());
    return FormatWithText(line.c_str(), when);
}

// The dialogs' buttons and what each means.
struct Button {
    int control;
    int code;
    bool forAll;
};
// Each button and its "all" twin share a result code and differ only in forAll. OnCommand finds
// the pressed button in this table.
const Button kButtons[] = {{IDC_GO, kDialogGo, false},         {IDC_GO_ALL, kDialogGo, true},
                           {IDC_SKIP, kDialogSkip, false},     {IDC_SKIP_ALL, kDialogSkip, true},
                           {IDC_RESUME, kDialogResume, false}, {IDC_RESUME_ALL, kDialogResume, true}};

// What both questions share: full screen with their soft keys, the button meanings, and Cancel
// (the soft key or Escape) as "cancel everything". Enter answers nothing: a question that destroys
// data is answered by a button only.
class QuestionDialog : public common::DialogBase {
  public:
    // The template id also serves as the id of the menu bar set in Begin.
    QuestionDialog(UINT templateId, HWND owner) : DialogBase(templateId, owner), m_menu(templateId) {}
    bool forAll = false;

  protected:
    // Both dialogs call this first in OnInit, before any control is filled.
    void Begin() {
        SetFullScreen(false, false);
        SetMenuBar(m_menu);
    }
    // A ROM item can only be skipped: the buttons that would go ahead are off, and the focus is on Skip.
    BOOL Finish(uint32_t flags) {
        if (flags & CF_ROM) {
            EnableWindow(GetDlgItem(Window(), IDC_GO), FALSE);
            EnableWindow(GetDlgItem(Window(), IDC_GO_ALL), FALSE);
        }
        // Layout runs after the ROM case has disabled the go-ahead buttons and before the focus is
        // placed. FALSE is returned because the focus has already been set here.
        Layout();
        SetFocus(GetDlgItem(Window(), (flags & CF_ROM) ? IDC_SKIP : IDC_GO));
        return FALSE;
    }
    bool OnCommand(int control, int) override {
        if (control == IDCANCEL) {
            End(kDialogCancel);
            return true;
        }
        // IDOK (Enter) is swallowed, so only a button can answer.
        if (control == IDOK) return true;
        for (const Button& button : kButtons)
            if (button.control == control) {
                // A disabled button can still send a command; it is ignored so that a ROM item
                // cannot be answered with go-ahead.
                if (!IsWindowEnabled(GetDlgItem(Window(), control))) return true;
                // forAll is set before End so that the caller can read it from the dialog after
                // DoModal returns.
                forAll = button.forAll;
                End(button.code);
                return true;
            }
        // Controls not in the table are passed on as unhandled.
        return false;
    }

  private:
    UINT m_menu;
};

class OverwriteDialog final : public QuestionDialog {
  public:
    OverwriteDialog(HWND owner, const ConfirmRequest& request)
        : QuestionDialog(IDD_OVERWRITE, owner), m_request(request) {}

  protected:
    BOOL OnInit() override {
        Begin();
        uint32_t attributes = 0, sourceAttributes = 0;
        uint64_t size = 0, sourceSize = 0;
        FILETIME time{}, sourceTime{};
        // Only a request at least the size of the full ConfirmRequest has its find-data pointers
        // read. A smaller one is described by path lookup alone.
        const bool haveTarget =
            m_request.size >= sizeof(ConfirmRequest)
                ? Describe(m_request.subject, m_request.subjectData, &attributes, &size, &time)
                : Describe(m_request.subject, nullptr, &attributes, &size, &time);
        const bool haveSource =
            m_request.size >= sizeof(ConfirmRequest)
                ? Describe(m_request.source, m_request.sourceData, &sourceAttributes, &sourceSize,
                           &sourceTime)
                : Describe(m_request.source, nullptr, &sourceAttributes, &sourceSize, &sourceTime);
        if (haveTarget && (attributes & kReadOnly)) {
            wchar_t label[64];
            SetDlgItemTextW(Window(), IDC_OVERWRITE_LABEL,
                            common::LoadStr(IDS_OVERWRITE_READONLY, label, 64));
        }
        SetDlgItemTextW(Window(), IDC_TARGET_PATH, ShortenForOverwrite(m_request.subject).c_str());
        SetDlgItemTextW(Window(), IDC_SOURCE_PATH, ShortenForOverwrite(m_request.source).c_str());
        SetDlgItemTextW(Window(), IDC_TARGET_DETAILS, DetailsLine(haveTarget, size, time).c_str());
        SetDlgItemTextW(Window(), IDC_SOURCE_DETAILS,
                        DetailsLine(haveSource, sourceSize, sourceTime).c_str());
        // The icons are kept as members so that they stay alive while the static controls show
        // them, and they are destroyed with the dialog.
        m_targetIcon.reset(new FileIcon(m_request.subject, attributes));
        m_sourceIcon.reset(new FileIcon(m_request.source, sourceAttributes));
        m_targetIcon->Show(Window(), IDC_ICON_FIRST, IDI_CONFIRM_FILE);
        m_sourceIcon->Show(Window(), IDC_ICON_SECOND, IDI_CONFIRM_FILE);

        const uint32_t flags = m_request.request;
        // Resume is offered only for CF_RESUME without CF_ROM or CF_NONEMPTY; for example,
        // CF_RESUME | CF_ROM hides both resume buttons.
        const bool resume = (flags & CF_RESUME) && !(flags & (CF_ROM | CF_NONEMPTY));
        ShowWindow(GetDlgItem(Window(), IDC_RESUME), resume ? SW_SHOW : SW_HIDE);
        ShowWindow(GetDlgItem(Window(), IDC_RESUME_ALL), resume ? SW_SHOW : SW_HIDE);
        return Finish(flags);
    }
    // The controls are stacked top to bottom, and each call answers the y where the next one
    // starts.
    void Layout() override {
        DialogBase::Layout();
        DialogLayout layout(Window());
        int y = layout.Margin();
        y = layout.Line(IDC_OVERWRITE_LABEL, y);
        y = layout.IconWithLines(IDC_ICON_FIRST, {IDC_TARGET_PATH, IDC_TARGET_DETAILS}, y);
        y = layout.Line(IDC_OVERWRITE_QUESTION, y + layout.Margin());
        y = layout.IconWithLines(IDC_ICON_SECOND, {IDC_SOURCE_PATH, IDC_SOURCE_DETAILS}, y);
        layout.Buttons({{IDC_GO, IDC_GO_ALL}, {IDC_SKIP, IDC_SKIP_ALL}, {IDC_RESUME, IDC_RESUME_ALL}},
                       y + 2 * layout.Margin());
    }

  private:
    ConfirmRequest m_request;
    std::unique_ptr<FileIcon> m_targetIcon, m_sourceIcon;
};

class DeleteDialog final : public QuestionDialog {
  public:
    DeleteDialog(HWND owner, ConfirmRequest* request)
        : QuestionDialog(IDD_DELETE, owner), m_request(request) {}

  protected:
    BOOL OnInit() override {
        Begin();
        const uint32_t flags = m_request->request;
        // The first flag that matches picks the text: CF_ROM | CF_READONLY gives IDS_DELETE_ROM,
        // and no flag gives IDS_DELETE_FILE.
        const UINT message = (flags & CF_NONEMPTY)         ? IDS_DELETE_NONEMPTY
                             : (flags & CF_ROM)            ? IDS_DELETE_ROM
                             : (flags & CF_NOT_RECYCLABLE) ? IDS_DELETE_NOT_RECYCLABLE
                             : (flags & CF_READONLY)       ? IDS_DELETE_READONLY
                                                           : IDS_DELETE_FILE;
        wchar_t format[256] = L"";
        common::LoadStr(message, format, 256);
        SetDlgItemTextW(Window(), IDC_DELETE_MESSAGE,
                        FormatWithText(format, ShortenForDelete(m_request->subject).c_str()).c_str());
        HICON icon = static_cast<HICON>(
            LoadImageW(common::OwnInstance(), MAKEINTRESOURCEW(IDI_CONFIRM_DELETE), IMAGE_ICON,
                       GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
        SendDlgItemMessageW(Window(), IDC_DELETE_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        // The box is removed when there is no recycle choice, which is how OnEnd later knows to
        // leave the flag alone.
        if (flags & CF_NO_RECYCLE_CHOICE)
            DestroyWindow(GetDlgItem(Window(), IDC_NO_RECYCLE));
        else
            CheckDlgButton(Window(), IDC_NO_RECYCLE, (flags & CF_RECYCLE) ? BST_UNCHECKED : BST_CHECKED);
        return Finish(flags);
    }
    void Layout() override {
        DialogBase::Layout();
        DialogLayout layout(Window());
        int y = layout.IconWithLines(IDC_DELETE_ICON, {IDC_DELETE_MESSAGE}, layout.Margin());
        y = layout.Line(IDC_NO_RECYCLE, y + layout.Margin());
        layout.Buttons({{IDC_GO, IDC_GO_ALL}, {IDC_SKIP, IDC_SKIP_ALL}}, y + 2 * layout.Margin());
    }
    // The answer is written back into the caller's request. On cancel, the request is left as it
    // came.
    void OnEnd(INT_PTR code) override {
        // Without the box (the bin cannot be used) the choice stays as it came.
        HWND box = GetDlgItem(Window(), IDC_NO_RECYCLE);
        if (code == kDialogCancel || !box) return;
        if (IsDlgButtonChecked(Window(), IDC_NO_RECYCLE) == BST_CHECKED)
            m_request->request &= ~CF_RECYCLE;
        else
            m_request->request |= CF_RECYCLE;
    }

  private:
    // The caller's request, changed in OnEnd. It outlives the dialog because AskDelete waits for
    // DoModal.
    ConfirmRequest* m_request;
};

class BuiltIn final : public PromptDialogs {
  public:
    // The dialog is modal, so forAll and the code are both final when DoModal returns.
    int AskOverwrite(HWND owner, const ConfirmRequest& request, bool* forAll) override {
        OverwriteDialog dialog(owner, request);
        const int code = static_cast<int>(dialog.DoModal());
        *forAll = dialog.forAll;
        return code;
    }
    int AskDelete(HWND owner, ConfirmRequest* request, bool* forAll) override {
        DeleteDialog dialog(owner, request);
        const int code = static_cast<int>(dialog.DoModal());
        *forAll = dialog.forAll;
        return code;
    }
};

// The single instance handed out by BuiltInDialogs.
BuiltIn g_builtIn;

} // namespace

// Every call answers the same static object, which lives for the whole program.
PromptDialogs* BuiltInDialogs() {
    return &g_builtIn;
}

} // namespace shell
