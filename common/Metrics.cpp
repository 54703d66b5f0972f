// Fonts and metrics.
#include "Metrics.h"
#include "Registry.h"
#include "pocketshell/PocketShell.h"
#include "screen/Screen.h"

namespace common {
namespace {

// Each cache holds -1 until its first query computes it; ResetMetricsCache puts all three back to
// -1.
int g_menuBarHeight = -1;
int g_clearType = -1;
int g_platform5 = -1;

bool ReadVersion(OSVERSIONINFOW* version) {
    // GetVersionExW needs the structure size set before the call.
    version->dwOSVersionInfoSize = sizeof(*version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return GetVersionExW(version) != FALSE;
#pragma GCC diagnostic pop
}

// The soft-key bar of this process (other programs on the same desktop may have their own).
HWND OwnMenuBar() {
    // Passed through EnumWindows' LPARAM so the callback can read the process id and store the
    // match.
    struct Search {
        DWORD process;
        HWND found;
    } search{GetCurrentProcessId(), nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD process = 0;
            wchar_t cls[32];
            GetWindowThreadProcessId(window, &process);
            // Windows of other processes or of another class are skipped; TRUE keeps the
            // enumeration going.
            if (process != s->process || !GetClassNameW(window, cls, 32) || wcscmp(cls, platform::kMenuBarClass)) return TRUE;
            s->found = window;
            // FALSE stops at the first matching bar, so only one is found.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

HFONT CreateAppFont(bool bold, int points, bool clearType) {
    LOGFONTW font = {};
    // When the system font's description cannot be read, a zeroed font named Tahoma is used.
    if (!GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(font), &font)) {
        font = LOGFONTW{};
        wcscpy(font.lfFaceName, L"Tahoma");
    }
    // Scaled by the border width, e.g. 12 points with a 2-pixel border gives a height of 24.
    font.lfHeight = points * GetSystemMetrics(SM_CXBORDER);
    font.lfWidth = 0;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    if (clearType && SupportsClearType()) font.lfQuality = 6; // ClearType-compatible quality
    return CreateFontIndirectW(&font);
}

bool IsHighResolution() { return platform::ScreenWidth() >= 480 && platform::ScreenHeight() >= 480; }

int GetMenuBarHeight() {
    if (g_menuBarHeight >= 0) return g_menuBarHeight;
    DWORD configured = 0;
    // A configured height counts only when it is at least a small icon's height; otherwise the bar
    // is measured.
    if (ReadDwordValue(HKEY_CURRENT_USER, L"ControlPanel\\Sip", L"MenuBarHeight", &configured) &&
        static_cast<int>(configured) >= GetSystemMetrics(SM_CYSMICON)) {
        g_menuBarHeight = static_cast<int>(configured);
        return g_menuBarHeight;
    }
    // The strip below the visible desktop, e.g. 320 - 294 = 26; the own bar's height replaces it
    // only when it is positive and smaller.
    int height = platform::ScreenHeight() - platform::VisibleDesktop().bottom;
    if (HWND bar = OwnMenuBar()) {
        RECT rect;
        GetWindowRect(bar, &rect);
        const int barHeight = rect.bottom - rect.top;
        if (barHeight > 0 && barHeight < height) height = barHeight;
    }
    g_menuBarHeight = height;
    return height;
}

bool SupportsClearType() {
    if (g_clearType < 0) {
        OSVERSIONINFOW version;
        // ClearType is assumed when the version cannot be read, as well as for the listed
        // versions.
        g_clearType = !ReadVersion(&version) || version.dwMajorVersion >= 4 || version.dwBuildNumber == 0 ||
                      version.dwBuildNumber >= 10000;
    }
    return g_clearType != 0;
}

bool IsPlatform5OrLater() {
    if (g_platform5 < 0) {
        OSVERSIONINFOW version;
        g_platform5 = ReadVersion(&version) && version.dwMajorVersion > 4;
    }
    return g_platform5 != 0;
}

void ResetMetricsCache() { g_menuBarHeight = g_clearType = g_platform5 = -1; }

} // namespace common
