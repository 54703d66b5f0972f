// The soft input panel: only its state and the room it takes matter to the suite.
#include "pocketshell/PocketShell.h"
#include "screen/Screen.h"

namespace platform {
namespace {
bool g_inputPanelUp = false;
}

bool IsInputPanelUp() { return g_inputPanelUp; }
void ShowInputPanel(bool up) { g_inputPanelUp = up; }

RECT VisibleDesktop() {
    const int scale = ScreenScale();
    RECT visible{0, kTaskBarHeight * scale, ScreenWidth(), ScreenHeight() - kMenuBarHeight * scale};
    if (g_inputPanelUp) visible.bottom -= kInputPanelHeight * scale;
    return visible;
}

} // namespace platform
