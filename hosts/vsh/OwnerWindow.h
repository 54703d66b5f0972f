// The hidden window vsh gives the shell as the owner of its operations. It answers the shell's two
// questions: for the settings it gives none, so that every confirmation comes to vsh as
// WM_SHELL_CONFIRM (the shell's own dialogs never appear), and each confirmation is answered by the
// Confirmer.
#pragma once

#include "Confirmer.h"

#include <windows.h>

namespace vsh {

class OwnerWindow {
  public:
    explicit OwnerWindow(Confirmer& confirmer);
    ~OwnerWindow();
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;

    HWND Handle() const { return m_window; }

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    Confirmer& m_confirmer;
    HWND m_window = nullptr;
};

} // namespace vsh
