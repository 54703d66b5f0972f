// The list columns and sort texts of the file system (a singleton made on first request).
#pragma once

#include "vshell/UiObjects.h"

namespace shell {

ColumnProvider* TheFileSystemColumns();

} // namespace shell
