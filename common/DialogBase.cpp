// Dialog base.
#include "DialogBase.h"
#include "Dialogs.h"
#include "GroupLayout.h"
#include "Language.h"
#include "Metrics.h"
#include "pocketshell/PocketShell.h"
#include "screen/Screen.h"

#include <vector>

namespace common {
namespace {

// A private message posted when an edit or editable combo loses the focus; it is handled later,
// from the queue.
constexpr UINT kCheckFocus = WM_APP + 0x7A0;
constexpr COLORREF kTitleColour = 0x9C0000;

HFONT g_boldFont = nullptr;
// The number of DialogBase objects alive; the shared bold font lives while this is above zero.
int g_liveDialogs = 0;

bool IsClass(HWND window, const wchar_t* name) {
    wchar_t cls[32] = L"";
    // Class names are compared case-insensitively; a class name longer than 31 characters is cut
    // short and so never matches.
    return window && GetClassNameW(window, cls, 32) && _wcsicmp(cls, name) == 0;
}

// A combo box the user types into (not a drop-down list).
bool IsEditableCombo(HWND window) {
    // The low two style bits hold the combo type; only CBS_DROPDOWNLIST has no edit part.
    return IsClass(window, L"ComboBox") && (GetWindowLongW(window, GWL_STYLE) & 3) != CBS_DROPDOWNLIST;
}

bool IsEditLike(HWND window) {
    if (IsClass(window, L"Edit")) return true;
    // The edit part of a combo box.
    HWND parent = window ? GetParent(window) : nullptr;
    return parent && IsEditableCombo(parent);
}

int Border() { return GetSystemMetrics(SM_CXBORDER); }

} // namespace

// Built on first use from DEFAULT_GUI_FONT's metrics with bold weight; if creation fails, null is
// returned and the next call tries again.
HFONT DialogBoldFont() {
    if (!g_boldFont) {
        LOGFONTW font = {};
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
        font.lfWeight = FW_BOLD;
        g_boldFont = CreateFontIndirectW(&font);
    }
    return g_boldFont;
}

DialogBase::DialogBase(UINT templateId, HWND owner, HINSTANCE instance)
    : m_template(templateId), m_owner(owner), m_instance(instance ? instance : ResourceModule()) {
    // Every constructed object counts, whether or not its dialog is ever run.
    ++g_liveDialogs;
}

DialogBase::~DialogBase() {
    // Once the last dialog is gone the font is deleted, and a later DialogBoldFont call builds a
    // new one.
    if (--g_liveDialogs == 0 && g_boldFont) {
        DeleteObject(g_boldFont);
        g_boldFont = nullptr;
    }
}

INT_PTR DialogBase::DoModal() {
    // m_modeless later tells End whether to use EndDialog or DestroyWindow; `this` travels as the
    // init parameter to DialogProc.
    m_modeless = false;
    return DialogBoxParamW(m_instance, MAKEINTRESOURCEW(m_template), m_owner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

HWND DialogBase::CreateModeless() {
    m_modeless = true;
    return CreateDialogParamW(m_instance, MAKEINTRESOURCEW(m_template), m_owner, DialogProc,
                              reinterpret_cast<LPARAM>(this));
}

void DialogBase::End(INT_PTR code) {
    // Returns at once when no window exists, so End after the window is destroyed does nothing;
    // OnEnd runs before the panel is hidden and the window goes.
    if (!m_window) return;
    OnEnd(code);
    if (m_panelShownByUs) platform::ShowInputPanel(false);
    m_panelShownByUs = false;
    if (m_modeless)
        DestroyWindow(m_window);
    else
        EndDialog(m_window, code);
}

INT_PTR CALLBACK DialogBase::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_INITDIALOG find no pointer and get FALSE. The handles are
    // cleared only after Handle has seen WM_NCDESTROY, so Window() is null afterwards.
    DialogBase* self = reinterpret_cast<DialogBase*>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<DialogBase*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->m_window = window;
    }
    if (!self) return FALSE;
    INT_PTR result = self->Handle(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        self->m_window = nullptr;
        self->m_menuBar = nullptr;
    }
    return result;
}

INT_PTR DialogBase::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT custom = 0;
    // Derived classes see every message except WM_INITDIALOG first; a handled one has its result
    // stored in DWLP_MSGRESULT and TRUE returned, as dialog procedures require.
    if (message != WM_INITDIALOG && OnMessage(message, wParam, lParam, &custom)) {
        SetWindowLongPtrW(m_window, DWLP_MSGRESULT, custom);
        return TRUE;
    }
    switch (message) {
    case WM_INITDIALOG: {
        // A dialog object may be run again: nothing of its last run stays.
        m_separator = nullptr;
        m_menuBar = nullptr;
        m_lastClient = SIZE{-1, -1};
        m_panelShownByUs = false;
        if (HWND title = GetDlgItem(m_window, kTitleLineControl))
            SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(DialogBoldFont()), FALSE);
        // OnInit's return is the focus answer of WM_INITDIALOG. Because m_lastClient was reset to
        // -1, -1, the CheckSizeChange after it always runs the first Layout.
        BOOL focus = OnInit();
        CheckSizeChange();
        return focus;
    }
    case WM_COMMAND: {
        const int control = LOWORD(wParam), notification = HIWORD(wParam);
        // Other controls use the same notification numbers for other things: ask the sender's class.
        HWND sender = reinterpret_cast<HWND>(lParam);
        const bool edit = IsClass(sender, L"Edit") && (notification == EN_SETFOCUS || notification == EN_KILLFOCUS);
        const bool combo = IsEditableCombo(sender) && (notification == CBN_SETFOCUS || notification == CBN_KILLFOCUS);
        if (edit || combo) OnFocusChange(control, notification == EN_SETFOCUS || notification == CBN_SETFOCUS);
        // Focus tracking has already run; a true OnCommand skips the built-in end codes below.
        if (OnCommand(control, notification)) return TRUE;
        switch (control) {
        case IDOK:
        // Control 702 ends the dialog like OK, with code 1; control 8 ends it with code 8.
        case 702:
            End(1);
            return TRUE;
        case IDCANCEL:
            End(2);
            return TRUE;
        case 8:
            End(8);
            return TRUE;
        case kHelpCommand:
            ShowHelp(m_window, nullptr, nullptr);
            return TRUE;
        }
        return FALSE;
    }
    case WM_HELP:
        ShowHelp(m_window, nullptr, nullptr);
        return TRUE;
    case WM_NOTIFY: {
        // The same value is both the message result and the handled flag, so a zero result counts
        // as not handled.
        LRESULT result = OnNotify(static_cast<int>(wParam), reinterpret_cast<NMHDR*>(lParam));
        SetWindowLongPtrW(m_window, DWLP_MSGRESULT, result);
        return result != 0;
    }
    case kCheckFocus:
        // The focus left an edit: hide the panel unless it went to another edit.
        if (m_panelShownByUs && !IsEditLike(GetFocus())) {
            platform::ShowInputPanel(false);
            m_panelShownByUs = false;
        }
        return TRUE;
    case WM_SIZE:
    case WM_SETTINGCHANGE:
        CheckSizeChange();
        // FALSE lets the default dialog processing go on.
        return FALSE;
    case WM_SETTEXT:
        // The caption shows in the device's title bar, which paints after the text is set.
        platform::RefreshTitleBar(m_window);
        return FALSE;
    case WM_CTLCOLORSTATIC: {
        HWND control = reinterpret_cast<HWND>(lParam);
        const int id = GetDlgCtrlID(control);
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The title line is drawn in kTitleColour on the button face colour; the returned brush
        // paints its background.
        if (id == kTitleLineControl) {
            SetTextColor(dc, kTitleColour);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        // Both the created separator and the template separators 720 to 724 are filled with the
        // window-frame colour, so each shows as a thin line.
        if (control == m_separator || (id >= kFirstSeparatorControl && id <= kLastSeparatorControl))
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOWFRAME));
        return FALSE;
    }
    }
    return FALSE;
}

// The panel is raised only when it is not already up, and m_panelShownByUs records that this
// dialog raised it, so a panel raised elsewhere is never hidden here; losing the focus posts
// kCheckFocus instead of deciding at once.
void DialogBase::OnFocusChange(int, bool gained) {
    if (gained) {
        if (!platform::IsInputPanelUp()) {
            platform::ShowInputPanel(true);
            m_panelShownByUs = true;
        }
        return;
    }
    PostMessageW(m_window, kCheckFocus, 0, 0);
}

void DialogBase::CheckSizeChange() {
    RECT client;
    GetClientRect(m_window, &client);
    // Layout runs only when the client width or height differs from the last seen size, so
    // repeated WM_SIZE or WM_SETTINGCHANGE with the same size do nothing.
    if (client.right == m_lastClient.cx && client.bottom == m_lastClient.cy) return;
    m_lastClient = SIZE{client.right, client.bottom};
    Layout();
}

void DialogBase::Layout() { StretchSeparators(); }

// Each separator keeps its vertical place but spans from x 0 across the whole screen width, one
// border thick; the rectangle is mapped from screen to dialog client coordinates so rect.top is
// relative to the dialog.
void DialogBase::StretchSeparators() {
    const int width = platform::ScreenWidth();
    auto stretch = [&](HWND line) {
        if (!line) return;
        RECT rect;
        GetWindowRect(line, &rect);
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&rect), 2);
        MoveWindow(line, 0, rect.top, width, Border(), TRUE);
    };
    stretch(m_separator);
    for (int id = kFirstSeparatorControl; id <= kLastSeparatorControl; ++id) stretch(GetDlgItem(m_window, id));
}

bool DialogBase::SetMenuBar(UINT menuId) {
    // The earlier bar is destroyed first; if creation fails m_menuBar stays null and false is
    // returned.
    if (m_menuBar) DestroyWindow(m_menuBar);
    m_menuBar = platform::CreateSoftKeyBar(m_window, m_instance, menuId);
    return m_menuBar != nullptr;
}

bool DialogBase::SetFullScreen(bool doneButton, bool noMenuBar) {
    DWORD flags = platform::kDialogFullScreen;
    if (doneButton) flags |= platform::kDialogDoneButton;
    if (noMenuBar) flags |= platform::kDialogNoMenuBar;
    return platform::InitDialogFullScreen(m_window, flags);
}

void DialogBase::SetBold(int control) {
    SendDlgItemMessageW(m_window, control, WM_SETFONT, reinterpret_cast<WPARAM>(DialogBoldFont()), TRUE);
}

// Example with a border of 1 and a title 16 high: the title moves to (8, 5) and the line to y 23.
// The separator is made once per run, since WM_INITDIALOG resets m_separator.
void DialogBase::SetTitleLine(int control) {
    HWND title = GetDlgItem(m_window, control);
    if (!title) return;
    SetBold(control);
    RECT rect;
    GetWindowRect(title, &rect);
    const int height = rect.bottom - rect.top;
    SetWindowPos(title, nullptr, 8 * Border(), 5 * Border(), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (!m_separator)
        m_separator = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_window, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    MoveWindow(m_separator, 0, height + 7 * Border(), platform::ScreenWidth(), Border(), TRUE);
}

RECT DialogBase::LayoutArea() const {
    RECT area;
    GetWindowRect(m_window, &area);
    // Example: screen height 320 and a bar 26 high give a limit of 294; a dialog reaching lower is
    // cut to it.
    const int limit = platform::ScreenHeight() - GetMenuBarHeight();
    if (area.bottom > limit) area.bottom = limit;
    return area;
}

bool DialogBase::CollectGroup(std::initializer_list<int> ids, std::vector<HWND>* controls,
                              std::vector<RECT>* rects) const {
    // Ids without a control are skipped and a 0 ends the list; the result is true only when at
    // least one control was found.
    for (int id : ids) {
        if (!id) break; // the lists end with 0, as the templates' id lists do
        HWND control = GetDlgItem(m_window, id);
        if (!control) continue;
        RECT rect;
        GetWindowRect(control, &rect);
        controls->push_back(control);
        rects->push_back(rect);
    }
    return !controls->empty();
}

bool DialogBase::MoveControls(UINT mode, int dx, int dy, std::initializer_list<int> ids) {
    std::vector<HWND> controls;
    std::vector<RECT> rects;
    if (!CollectGroup(ids, &controls, &rects)) return false;
    RECT anchorX{}, anchorY{};
    // dx and dy are also looked up as control ids; for a null control GetWindowRect fails, so a
    // "with control" mode then leaves that axis unmoved.
    const bool haveX = GetWindowRect(GetDlgItem(m_window, dx), &anchorX) != FALSE;
    const bool haveY = GetWindowRect(GetDlgItem(m_window, dy), &anchorY) != FALSE;
    const POINT offset = GroupOffset(BoundingBox(rects), LayoutArea(), mode, dx, dy, haveX ? &anchorX : nullptr,
                                     haveY ? &anchorY : nullptr);
    // A zero offset moves nothing and returns false.
    if (offset.x == 0 && offset.y == 0) return false;
    for (size_t i = 0; i < controls.size(); ++i) {
        RECT rect = rects[i];
        OffsetRect(&rect, offset.x, offset.y);
        // The shift is done in screen coordinates, then mapped to the dialog's client coordinates,
        // which SetWindowPos takes for a child.
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&rect), 2);
        SetWindowPos(controls[i], nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return true;
}

bool DialogBase::StretchControls(UINT mode, int dx, int dy, std::initializer_list<int> ids) {
    std::vector<HWND> controls;
    std::vector<RECT> rects;
    if (!CollectGroup(ids, &controls, &rects)) return false;
    const std::vector<RECT> stretched = StretchedRects(rects, LayoutArea(), mode, dx, dy);
    bool changed = false;
    for (size_t i = 0; i < controls.size(); ++i) {
        // Only controls whose rectangle changed are moved and resized; the result says whether any
        // was.
        if (EqualRect(&stretched[i], &rects[i])) continue;
        changed = true;
        RECT rect = stretched[i];
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&rect), 2);
        SetWindowPos(controls[i], nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return changed;
}

} // namespace common
