// The list's sizes from the system.
#include "ListMetrics.h"

#include "GdiObjects.h"

#include <algorithm>

namespace shell {

int BorderUnit() {
    HDC screen = GetDC(nullptr);
    // Without a screen DC the density is taken as 96 DPI, which makes the DPI term 1.
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    // The division is in integers: 144 DPI gives 1 and 192 gives 2. The 1 keeps B from ever being
    // 0.
    return std::max({1, GetSystemMetrics(SM_CXBORDER), dpi / 96});
}

ListMetrics SystemListMetrics(HFONT font) {
    ListMetrics metrics;
    metrics.border = BorderUnit();
    metrics.smallIcon = std::max(GetSystemMetrics(SM_CXSMICON), 16 * metrics.border);
    metrics.largeIcon = std::max(GetSystemMetrics(SM_CXICON), 32 * metrics.border);
    HDC screen = GetDC(nullptr);
    if (screen) {
        SelectedObject selected(screen, font ? font : GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICW text{};
        // When the DC or the text metrics fail, the line height keeps its default of 13.
        if (GetTextMetricsW(screen, &text)) metrics.lineHeight = text.tmHeight;
        ReleaseDC(nullptr, screen);
    }
    return metrics;
}

} // namespace shell
