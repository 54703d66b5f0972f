// The progress of a long operation on the terminal: vsh hands it to the shell as its own progress
// display (WM_SHELL_GETPROGRESS), and the shell drives it with the progress messages. One line on
// standard error, redrawn a few times a second: bytes (or items) done of the total, the speed, the
// time left and the current file. Nothing is printed when standard error is no terminal, or for an
// operation that ends within a second. Ctrl+C asks the operation to stop.
#pragma once

#include "vshell/Progress.h"

#include <string>

namespace vsh {

class TerminalProgress final : public StdProgressInterface {
  public:
    TerminalProgress();
    ~TerminalProgress();

    uint32_t Create(HWND owner, uint32_t total, uint32_t dual) override;
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT SetText(UINT message, const wchar_t* text) override;
    uint32_t Pump() override;
    HWND GetWindow() override { return nullptr; }
    uint32_t Close() override;
    void Release() override { Close(); } // vsh keeps the object

    // The line as it would be printed now (tests read it).
    std::wstring Line(uint64_t now) const;
    // Drawing the line: on when standard error is a terminal (tests switch it on).
    void SetVisible(bool visible) { m_visible = visible; }

  private:
    void Draw(bool force);

    bool m_visible = false;
    bool m_active = false;
    bool m_drawn = false;
    bool m_timing = false; // the total counts bytes (the operation measures its speed), not items
    uint64_t m_total = 0;
    uint64_t m_done = 0;
    uint64_t m_bytes = 0;
    uint64_t m_started = 0;
    uint64_t m_lastDraw = 0;
    std::wstring m_title, m_source;
};

} // namespace vsh
