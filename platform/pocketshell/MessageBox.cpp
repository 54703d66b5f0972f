// Message boxes as the device shows them: across the width of the small screen with the text wrapped
// to fit, and with the button labels of the calling library's language (the desktop's own box sizes
// itself to the text and runs off a 240-pixel screen, and labels its buttons in the system's
// language, which need not be the one the message names them in).
#include "pocketshell/BarClasses.h"
#include "pocketshell/PocketShell.h"
#include "screen/Screen.h"

#include <string>
#include <vector>

namespace platform {
namespace {

// Shared between DeviceMessageBox, which fills the first three fields, and BoxProc and Layout,
// which fill and use the child windows. It lives on DeviceMessageBox's stack for the whole modal
// loop.
struct BoxState {
    const wchar_t* text = L"";
    UINT type = 0;
    const MessageBoxLabels* labels = nullptr;
    std::vector<HWND> buttons;
    HWND label = nullptr;
    HWND icon = nullptr;
};

struct ButtonSpec {
    int id;
    // A pointer to one field of MessageBoxLabels, so a single table entry can read the caller's
    // label for its button.
    const wchar_t* MessageBoxLabels::*label;
    const wchar_t* fallback;
};

// Buttons in left-to-right order; the first becomes the default. MB_OK and any type not listed
// here get a single OK.
std::vector<ButtonSpec> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, &MessageBoxLabels::ok, L"OK"}, {IDCANCEL, &MessageBoxLabels::cancel, L"Cancel"}};
    case MB_YESNO:
        return {{IDYES, &MessageBoxLabels::yes, L"Yes"}, {IDNO, &MessageBoxLabels::no, L"No"}};
    case MB_YESNOCANCEL:
        return {{IDYES, &MessageBoxLabels::yes, L"Yes"},
                {IDNO, &MessageBoxLabels::no, L"No"},
                {IDCANCEL, &MessageBoxLabels::cancel, L"Cancel"}};
    default:
        return {{IDOK, &MessageBoxLabels::ok, L"OK"}};
    }
}

// Null means no icon, and Layout then reserves no room for one.
const wchar_t* IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        return nullptr;
    }
}

int TextWidth(HDC dc, const wchar_t* text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    return size.cx;
}

void Layout(HWND box, BoxState* state) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
    // Converted through the dialog's font into pixels. Afterwards left is the margin, top is
    // unused, right is the minimum button width and bottom is the button height.
    RECT units = {4, 8, 50, 14}; // margin, line, button width and height in dialog units
    MapDialogRect(box, &units);
    const int margin = units.left;
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, font);
    // As wide as the screen allows, less a margin on each side.
    const int outerWidth = ScreenWidth() - 2 * margin;
    // Only the width matters here. The frame's horizontal thickness is found by growing a dummy
    // rectangle and taking the difference.
    RECT frame = {0, 0, outerWidth, 100};
    AdjustWindowRectEx(&frame, GetWindowLongW(box, GWL_STYLE), FALSE, GetWindowLongW(box, GWL_EXSTYLE));
    const int frameWidth = (frame.right - frame.left) - outerWidth;
    const int clientWidth = outerWidth - frameWidth;
    const int iconSize = state->icon ? GetSystemMetrics(SM_CXICON) : 0;
    // Text starts two margins in, or after the icon plus one more margin.
    const int textLeft = margin * 2 + (iconSize ? iconSize + margin : 0);
    RECT text = {0, 0, clientWidth - textLeft - 2 * margin, 0};
    // DT_CALCRECT keeps the given width and sets text.bottom to the height of the wrapped text.
    DrawTextW(dc, state->text, -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    int buttonWidth = units.right;
    for (HWND button : state->buttons) {
        wchar_t label[64] = L"";
        GetWindowTextW(button, label, 64);
        // A button is widened to its label plus two margins on each side, but never narrower than
        // 50 dialog units.
        const int needed = TextWidth(dc, label) + 4 * margin;
        if (needed > buttonWidth) buttonWidth = needed;
    }
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    const int count = static_cast<int>(state->buttons.size());
    // The widest each button may be so that all buttons and the count+1 gaps fit. For example, a
    // 220-pixel client, a 6-pixel margin and 3 buttons give (220-24)/3 = 65.
    const int widest = (clientWidth - (count + 1) * margin) / (count ? count : 1);
    if (buttonWidth > widest) buttonWidth = widest;

    // The taller of text and icon sets the row. The label is centred vertically against a taller
    // icon.
    const int contentHeight = text.bottom > iconSize ? text.bottom : iconSize;
    int y = 2 * margin;
    if (state->icon) SetWindowPos(state->icon, nullptr, 2 * margin, y, iconSize, iconSize, SWP_NOZORDER);
    // The label gets the whole width it was measured at, so that it wraps where the measure did.
    SetWindowPos(state->label, nullptr, textLeft, y + (contentHeight - text.bottom) / 2,
                 clientWidth - textLeft - 2 * margin, text.bottom, SWP_NOZORDER);
    y += contentHeight + 2 * margin;
    // Buttons in a row, centred, as the device places them.
    int x = (clientWidth - count * buttonWidth - (count - 1) * margin) / 2;
    for (HWND button : state->buttons) {
        SetWindowPos(button, nullptr, x, y, buttonWidth, units.bottom, SWP_NOZORDER);
        x += buttonWidth + margin;
    }
    const int clientHeight = y + units.bottom + 2 * margin;
    RECT outer = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, GetWindowLongW(box, GWL_STYLE), FALSE, GetWindowLongW(box, GWL_EXSTYLE));
    const RECT area = VisibleDesktop();
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // Centred within the visible desktop, but never above its top when the box is taller than the
    // area. Horizontally it is centred on the whole screen.
    const int top = area.top + ((area.bottom - area.top) - height) / 2;
    SetWindowPos(box, nullptr, (ScreenWidth() - width) / 2, top > area.top ? top : area.top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores the pointer. Messages before it fall through to return
    // FALSE.
    auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrW(box, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<BoxState*>(lParam);
        SetWindowLongPtrW(box, DWLP_USER, lParam);
        // This is the module DeviceMessageBox passed to DialogBoxIndirectParamW, so the children
        // belong to the same module as the box.
        HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(box, GWLP_HINSTANCE));
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
        if (const wchar_t* iconName = IconOf(state->type)) {
            state->icon = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0, 0, 0, box,
                                          nullptr, module, nullptr);
            SendMessageW(state->icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, iconName)), 0);
        }
        state->label = CreateWindowExW(0, L"STATIC", state->text,
                                       WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, 0, 0,
                                       0, 0, box, nullptr, module, nullptr);
        SendMessageW(state->label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        bool first = true;
        for (const ButtonSpec& spec : ButtonsOf(state->type)) {
            const wchar_t* label =
                state->labels && state->labels->*spec.label ? state->labels->*spec.label : spec.fallback;
            HWND button = CreateWindowExW(
                0, L"BUTTON", label,
                WS_CHILD | WS_VISIBLE | WS_TABSTOP | (first ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0, 0, 0, 0,
                box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), module, nullptr);
            SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            state->buttons.push_back(button);
            first = false;
        }
        Layout(box, state);
        // Focus goes to the first button. Returning FALSE stops the dialog manager from moving the
        // focus elsewhere.
        SetFocus(state->buttons.front());
        return FALSE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        // Escape answers No where there is no Cancel: a question is never answered Yes by accident.
        if (id == IDCANCEL && (state->type & MB_TYPEMASK) == MB_YESNO) id = IDNO;
        // Escape on a lone OK box closes it as OK. Every type then has a button for the mapped id.
        if (id == IDCANCEL && (state->type & MB_TYPEMASK) == MB_OK) id = IDOK;
        // Only the ids of buttons actually on the box end the dialog; any other command is
        // swallowed.
        for (HWND button : state->buttons)
            if (GetDlgCtrlID(button) == id) {
                EndDialog(box, id);
                return TRUE;
            }
        return TRUE;
    }
    }
    return FALSE;
}

// A dialog template with no controls (they are made at WM_INITDIALOG), in the dialog font.
std::vector<WORD> BoxTemplate(const wchar_t* caption, bool topmost) {
    // The template is laid out as the DLGTEMPLATE header followed by WORD arrays: menu, class,
    // caption, and then, because of DS_SETFONT, the point size and face name. The cx and cy values
    // are placeholders that Layout replaces.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    auto* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
    header->style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    header->dwExtendedStyle = topmost ? WS_EX_TOPMOST : 0;
    header->cx = 150;
    header->cy = 60;
    words.push_back(0); // no menu
    words.push_back(0); // the dialog class
    // A null caption becomes an empty title string.
    for (const wchar_t* c = caption ? caption : L""; *c; ++c)
        words.push_back(*c);
    words.push_back(0);
    words.push_back(8); // points
    for (const wchar_t* c = L"MS Shell Dlg"; *c; ++c)
        words.push_back(*c);
    words.push_back(0);
    return words;
}

} // namespace

int DeviceMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type,
                     const MessageBoxLabels* labels) {
    BoxState state;
    // A null text becomes empty, so the label and DrawTextW always get a string.
    state.text = text ? text : L"";
    state.type = type;
    state.labels = labels;
    std::vector<WORD> words = BoxTemplate(caption, (type & MB_TOPMOST) != 0);
    const INT_PTR result =
        DialogBoxIndirectParamW(PocketShellModule(), reinterpret_cast<DLGTEMPLATE*>(words.data()), owner,
                                BoxProc, reinterpret_cast<LPARAM>(&state));
    // DialogBoxIndirectParamW reports failure as -1 or 0. Both map to 0; every button id is
    // positive.
    return result > 0 ? static_cast<int>(result) : 0;
}

} // namespace platform
