// The items a host starts from (device root, network root, recycle bin) and the standard folders.
#pragma once

#include "vshell/Items.h"

#include <string>

namespace shell {

constexpr int kFolderDeviceRoot = 0;
constexpr int kFolderRecycleBin = 10;
constexpr int kFolderNetwork = 18;

// True unless the platform is older than the network functions (major version below 4 with a build
// number from 1 to 9999).
bool NetworkFunctionsAvailable();
// A new heap item for the id, or null.
PIDL MakeSpecialFolderItem(HWND owner, int id);
// The path of a standard folder. The device's special-folder call answers host paths on this
// platform, never device paths, so the device's usual places are the answer.
std::wstring StandardFolderPath(int id);

ItemHandler* TheRecycleBinHandler();

} // namespace shell
