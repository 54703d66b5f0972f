// The list columns of archive folders (name, size, date) and their sort-menu texts.
#pragma once

#include "vshell/UiObjects.h"

#include <string>

namespace zipshell {

ColumnProvider* TheColumnProvider();

// A text of the module's string table in the chosen language ("" when missing).
std::wstring ModuleString(UINT id);

} // namespace zipshell
