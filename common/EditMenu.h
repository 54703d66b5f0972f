// The tap-and-hold edit menu of edit controls: Undo, Cut, Copy, Paste, Clear, SelectAll.
#pragma once

#include <windows.h>

namespace common {

// Menu command ids of the edit menu.
enum EditCommand : UINT { kEditUndo = 1, kEditCut, kEditCopy, kEditPaste, kEditClear, kEditSelectAll };

// Gives an edit control the menu: 1, or 0 for a null window. Each window keeps its own previous
// procedure, so attaching twice or to an edit subclassed by someone else keeps the chain intact.
int AttachEditMenu(HWND edit);
// The menu for the edit's current state (the caller destroys it).
HMENU BuildEditMenu(HWND edit);
// Carries out one of the menu's commands on the edit.
void RunEditCommand(HWND edit, UINT command);

} // namespace common
