// The hidden window vsh gives the shell as the owner of its operations. It answers the shell's two
// questions: for the settings it gives none, so that every confirmation comes to vsh as
// WM_SHELL_CONFIRM (the shell's own dialogs never appear), and each confirmation is answered by the
// Confirmer. Error reports (WM_SHELL_REPORTERROR) are printed on standard error and the run goes on.
#pragma once

#include "Confirmer.h"
#include "vshell/Progress.h"

#include <windows.h>

namespace vsh {

class OwnerWindow {
  public:
    // `progress` (may be null) is handed to the shell for long operations.
    OwnerWindow(Confirmer& confirmer, StdProgressInterface* progress);
    ~OwnerWindow();
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;

    HWND Handle() const { return m_window; }

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    Confirmer& m_confirmer;
    StdProgressInterface* m_progress;
    HWND m_window = nullptr;
};

} // namespace vsh
