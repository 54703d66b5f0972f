// The module's open archives: one ArchiveFile per archive path, kept until the module is destroyed,
// and the idle timer that closes the files nobody used for a minute (they open again on use).
// User-interface thread only.
#pragma once

#include "ArchiveFile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zipshell {

constexpr DWORD kIdleCloseMs = 60000;
constexpr UINT_PTR kIdleTimerId = 6546;

class ArchiveRegistry {
  public:
    // The archive object of `path` (case-insensitive), opened if new; null when the file cannot be
    // opened as an archive.
    ArchiveFile* Open(const std::wstring& path);
    ArchiveFile* Find(const std::wstring& path) const;

    // Closes the file of an archive nobody uses (before another program changes it): true when
    // there was nothing to close or it was closed; false while it is in use or an update is open.
    bool Dettach(const std::wstring& path);
    // New settings for every archive; the idle timer goes on.
    void ApplyOptions(uint32_t codePage, int level);
    void DestroyAll();

    // The idle timer: started when an archive's use count falls to 0.
    void StartIdleTimer();
    // Closes every archive unused for kIdleCloseMs at `now`; stops the timer when none is left open.
    void CloseIdle(DWORD now);
    DWORD Now() const { return m_clock ? m_clock() : GetTickCount(); }
    // Tests set the clock (and may then call CloseIdle themselves), and may let the timer tick more
    // often than once a minute; what counts as idle is still measured on the clock.
    void SetClock(std::function<DWORD()> clock) { m_clock = std::move(clock); }
    void SetTimerPeriod(UINT milliseconds) { m_period = milliseconds ? milliseconds : kIdleCloseMs; }

    uint32_t CodePage() const { return m_codePage; }
    int Level() const { return m_level; }

  private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);

    std::vector<ArchiveFile*> m_archives; // owned; destroyed by DestroyAll
    UINT_PTR m_timer = 0;
    UINT m_period = kIdleCloseMs;
    uint32_t m_codePage = 1; // the OEM code page until the options say otherwise
    int m_level = 5;
    std::function<DWORD()> m_clock;
};

ArchiveRegistry& TheRegistry();

} // namespace zipshell
