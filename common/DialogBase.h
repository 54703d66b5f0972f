// The base of every dialog of the suite: modal on the caller's thread, full screen with a soft-key
// menu bar, a bold title line with a separator below it, the input panel shown while an edit has the
// focus, and a layout pass whenever the client size changes (portrait or landscape).
#pragma once

#include <windows.h>
#include "GroupLayout.h"

#include <initializer_list>
#include <vector>

namespace common {

constexpr int kTitleLineControl = 700;
constexpr int kFirstSeparatorControl = 720; // the templates' separator lines, 720 to 724
constexpr int kLastSeparatorControl = 724;
constexpr UINT kHelpCommand = 57670;

class DialogBase {
public:
    // `instance` holds the template; null means the resource module.
    DialogBase(UINT templateId, HWND owner, HINSTANCE instance = nullptr);
    virtual ~DialogBase();
    DialogBase(const DialogBase&) = delete;
    DialogBase& operator=(const DialogBase&) = delete;

    // Runs the dialog modally; the end code (1 OK, 2 Cancel, ...) or -1 when it could not be made.
    INT_PTR DoModal();
    // Creates the dialog modeless (the caller's message loop serves it); null when it could not be
    // made. End destroys a modeless dialog; OnEnd is called first, as for a modal one.
    HWND CreateModeless();
    void End(INT_PTR code);
    HWND Window() const { return m_window; }
    HWND MenuBar() const { return m_menuBar; }

    // Creates the soft-key bar from a menu resource of the dialog's instance, replacing any earlier.
    bool SetMenuBar(UINT menuId);
    bool SetFullScreen(bool doneButton, bool noMenuBar);
    void SetBold(int control);
    // Places the title control at the top left with the bold font and a separator line below it.
    void SetTitleLine(int control);

    // Group layout (see GroupLayout.h); `ids` are control ids. Return false when nothing changed.
    bool MoveControls(UINT mode, int dx, int dy, std::initializer_list<int> ids);
    bool StretchControls(UINT mode, int dx, int dy, std::initializer_list<int> ids);
    // The dialog's window rectangle in screen coordinates, its bottom above the soft-key bar.
    RECT LayoutArea() const;

protected:
    virtual BOOL OnInit() { return TRUE; }
    virtual LRESULT OnNotify(int, NMHDR*) { return 0; }
    // True when the command was handled.
    virtual bool OnCommand(int, int) { return false; }
    // Places the controls for the current orientation; the base stretches the separators.
    virtual void Layout();
    virtual void OnEnd(INT_PTR) {}
    // Any other message; true with `result` set when handled.
    virtual bool OnMessage(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnFocusChange(int control, bool gained);
    void CheckSizeChange();
    void StretchSeparators();
    bool CollectGroup(std::initializer_list<int> ids, std::vector<HWND>* controls, std::vector<RECT>* rects) const;

    UINT m_template;
    HWND m_owner;
    HINSTANCE m_instance;
    HWND m_window = nullptr;
    HWND m_menuBar = nullptr;
    HWND m_separator = nullptr;
    SIZE m_lastClient{-1, -1};
    bool m_panelShownByUs = false;
    bool m_modeless = false;
};

// The shared bold dialog font (made on first use, deleted with the last dialog).
HFONT DialogBoldFont();

} // namespace common
