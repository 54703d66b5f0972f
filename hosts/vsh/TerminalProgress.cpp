// Progress on the terminal.
#include "TerminalProgress.h"
#include "Console.h"

#include <io.h>
#include <stdio.h>

namespace vsh {
namespace {

// Draw prints nothing unforced during the first second after Create, so an operation that ends
// sooner leaves no line at all: Close draws only when something was drawn.
constexpr uint64_t kQuietMilliseconds = 1000;
// After the quiet second, the line is redrawn at most every 200 ms, about five times a second.
constexpr uint64_t kRedrawMilliseconds = 200;

// Only OnControl writes this, always 1, and nothing here clears it. After one Ctrl+C, every later
// Send and Pump returns 1, in later operations as well.
volatile LONG g_interrupted = 0;

// Returning TRUE for Ctrl+C and Ctrl+Break keeps the default handler from ending the process.
// Other events, such as closing the console, get FALSE and go on to the next handler.
BOOL WINAPI OnControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    InterlockedExchange(&g_interrupted, 1);
    return TRUE;
}

// Binary units, for example 1536 gives "1.5 KB" and 5368709120 gives "5.00 GB".
std::wstring Amount(uint64_t bytes) {
    wchar_t text[32];
    if (bytes < 1024)
        swprintf(text, 32, L"%llu B", static_cast<unsigned long long>(bytes));
    else if (bytes < 1024ull * 1024)
        swprintf(text, 32, L"%.1f KB", bytes / 1024.0);
    else if (bytes < 1024ull * 1024 * 1024)
        swprintf(text, 32, L"%.1f MB", bytes / 1048576.0);
    else
        swprintf(text, 32, L"%.2f GB", bytes / 1073741824.0);
    return text;
}

// For example 59 gives "59s", 125 gives "2m05s" and 3725 gives "1h02m". Past an hour the seconds
// are dropped.
std::wstring Duration(uint64_t seconds) {
    wchar_t text[32];
    if (seconds < 60)
        swprintf(text, 32, L"%llus", static_cast<unsigned long long>(seconds));
    else if (seconds < 3600)
        swprintf(text, 32, L"%llum%02llus", static_cast<unsigned long long>(seconds / 60),
                 static_cast<unsigned long long>(seconds % 60));
    else
        swprintf(text, 32, L"%lluh%02llum", static_cast<unsigned long long>(seconds / 3600),
                 static_cast<unsigned long long>(seconds / 60 % 60));
    return text;
}

} // namespace

TerminalProgress::TerminalProgress() {
    DWORD mode = 0;
    // GetConsoleMode fails when standard error goes to a file or pipe, and then Draw never prints.
    m_visible = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
    // The handler stays registered for the object's lifetime. The destructor removes it.
    SetConsoleCtrlHandler(OnControl, TRUE);
}

TerminalProgress::~TerminalProgress() {
    SetConsoleCtrlHandler(OnControl, FALSE);
}

// Every counter is reset, so one object serves operation after operation. The owner and dual
// arguments are ignored.
uint32_t TerminalProgress::Create(HWND, uint32_t total, uint32_t) {
    m_active = true;
    m_drawn = false;
    m_total = total;
    m_done = m_bytes = 0;
    m_timing = false;
    m_started = m_lastDraw = GetTickCount64();
    m_title.clear();
    m_source.clear();
    return 0;
}

LRESULT TerminalProgress::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case PRM_SETRANGE:
        m_total = static_cast<uint64_t>(lParam);
        m_done = wParam;
        break;
    case PRM_SETPOS:
        // With lParam 1, wParam is an increment, so done 10 with wParam 5 gives 15. With wParam -1
        // the count steps by one. Otherwise wParam is the new position.
        if (lParam == 1)
            m_done += wParam;
        else if (wParam != static_cast<WPARAM>(-1))
            m_done = wParam;
        else
            ++m_done;
        Draw(false);
        break;
    case PRM_ADDBYTES:
        // Bytes are counted apart from m_done and only feed the speed.
        m_bytes += wParam;
        break;
    case PRM_STARTTIMING:
        m_timing = true;
        break;
    default:
        break;
    }
    return g_interrupted;
}

LRESULT TerminalProgress::SetText(UINT message, const wchar_t* text) {
    if (message == PRM_SETTITLE && text) m_title = text;
    if (message == PRM_SETSOURCE && text) m_source = text;
    return 0;
}

uint32_t TerminalProgress::Pump() {
    Draw(false);
    return g_interrupted;
}

uint32_t TerminalProgress::Close() {
    if (m_active && m_drawn) {
        Draw(true);
        PrintStatus(L"", true);
    }
    // Later Draw calls return at once until the next Create.
    m_active = false;
    return 0;
}

std::wstring TerminalProgress::Line(uint64_t now) const {
    // Keeps elapsed at 0 when a caller passes a time before the start, instead of wrapping around.
    const uint64_t elapsed = now > m_started ? now - m_started : 0;
    // Byte totals are shown as amounts; a total of items (a delete) as counts.
    const bool bytes = m_timing;
    std::wstring line = m_title.empty() ? L"" : m_title + L" ";
    if (bytes) {
        line += Amount(m_done) + L" of " + Amount(m_total);
        if (elapsed > 0) {
            // Example: 2000000 bytes in 4000 ms is 500000 B/s ("488.3 KB/s"). With a total of
            // 10000000 and 2000000 done, that leaves 8000000 / 500000 = 16, shown as "16s left".
            const double rate = static_cast<double>(m_bytes) * 1000.0 / static_cast<double>(elapsed);
            line += L", " + Amount(static_cast<uint64_t>(rate)) + L"/s";
            if (rate > 0 && m_done < m_total)
                line += L", " + Duration(static_cast<uint64_t>((m_total - m_done) / rate)) + L" left";
        }
    } else {
        line += std::to_wstring(m_done) + L" of " + std::to_wstring(m_total);
    }
    if (!m_source.empty()) {
        // Only the part after the last backslash is shown, or the whole source when it has none.
        const size_t slash = m_source.find_last_of(L'\\');
        line += L"  " + (slash == std::wstring::npos ? m_source : m_source.substr(slash + 1));
    }
    // A line longer than 78 characters keeps its first 75 followed by "...", exactly 78.
    if (line.size() > 78) line = line.substr(0, 75) + L"...";
    return line;
}

void TerminalProgress::Draw(bool force) {
    if (!m_active || !m_visible) return;
    const uint64_t now = GetTickCount64();
    // A forced draw (from Close) skips both waits. The first unforced draw can come at 1000 ms,
    // since m_lastDraw also starts at m_started.
    if (!force && (now - m_started < kQuietMilliseconds || now - m_lastDraw < kRedrawMilliseconds)) return;
    m_lastDraw = now;
    // Tells Close that a line is on screen and needs finishing.
    m_drawn = true;
    PrintStatus(Line(now), false);
}

} // namespace vsh
