// The small and large standard-icon image lists: the system's closed-folder, open-folder and
// storage-card icons as images 0 to 2, then the host's icon strip (code 4096 + n is image n).
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <string>

namespace shell {

// Fills both lists (see VShellSetExplicitIcons); `module` locates the skin folder.
void SetStandardIcons(HMODULE module, HBITMAP smallStrip, HBITMAP largeStrip, COLORREF mask);
void DestroyStandardIcons();
HIMAGELIST SmallStandardIcons();
HIMAGELIST LargeStandardIcons();

// "<library folder>\Skins\" when it exists, else InstallDir of "Software\Apps\Vendra Explorer"
// followed by "\Skins\"; empty when neither gives a folder.
std::wstring SkinFolder(HMODULE module);

} // namespace shell
