// The list columns of archive folders (name, size, date) and their sort-menu texts.
#pragma once

#include "vshell/UiObjects.h"

#include <string>

namespace zipshell {

ColumnProvider* TheColumnProvider();

// A text of the module's string table ("" when missing).
std::wstring ModuleString(UINT id);
void SetModuleInstance(HINSTANCE instance);
HINSTANCE ModuleInstance();

} // namespace zipshell
