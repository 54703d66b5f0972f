// Message boxes and dialog helpers on the module's texts.
#pragma once

#include <windows.h>

namespace common {

// A message box whose title and format are strings of the resource module; the format takes the
// further arguments as swprintf does. An empty title becomes "ERROR". Returns the box's answer.
int MessageBoxFmt(HWND owner, UINT flags, UINT titleId, UINT formatId, ...);
// Sets icon `iconId` of the own module on the static control `control`.
bool SetDlgItemIcon(HWND dialog, int control, UINT iconId);

// The module's help file (none by default).
void SetHelpFile(const wchar_t* file);
// Opens help: the file (default: the module's help file; nothing without one) at the topic
// (default "Main_Contents").
bool ShowHelp(HWND owner, const wchar_t* file, const wchar_t* topic);

} // namespace common
