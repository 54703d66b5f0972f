// The roots of the extensions the host has already loaded (registry, FTP, WebDAV), for the shell's
// own dialogs. The shell never loads these libraries itself.
#pragma once

#include "vshell/Items.h"

#include <vector>

namespace shell {

// New root items, one per loaded extension whose VShellGetRoot succeeds; the caller frees them.
std::vector<PIDL> LoadedExtensionRoots();

} // namespace shell
