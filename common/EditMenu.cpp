// Edit menu on tap and hold.
#include "EditMenu.h"
#include "CommonResources.h"
#include "Language.h"
#include "pocketshell/PocketShell.h"

#include <commctrl.h>

namespace common {
namespace {

// SetWindowSubclass with the same procedure and id updates the existing entry instead of adding
// one, so a window is subclassed once however often AttachEditMenu runs.
constexpr UINT_PTR kSubclassId = 0x45444D4E; // one subclass per window, however often attached

void Append(HMENU menu, UINT command, UINT textId, bool enabled) {
    wchar_t text[32];
    // Texts come from the own module, at most 31 characters.
    LoadOwnStr(textId, text, 32);
    AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command, text);
}

// A press recognized as tap-and-hold shows the menu at the press point and is swallowed (0
// returned), so the edit never sees it; every other message goes on down the chain.
LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_LBUTTONDOWN) {
        // The casts through short keep negative coordinates negative.
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (platform::RecognizeTapAndHold(edit, point) == platform::kGestureContextMenu) {
            HMENU menu = BuildEditMenu(edit);
            ClientToScreen(edit, &point);
            const UINT command =
                TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, point.x, point.y, 0, edit, nullptr);
            DestroyMenu(menu);
            if (command) RunEditCommand(edit, command);
            return 0;
        }
    } else if (message == WM_NCDESTROY) {
        // The subclass is removed while the window is being destroyed; the message still goes on
        // to DefSubclassProc below.
        RemoveWindowSubclass(edit, EditProc, kSubclassId);
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

} // namespace

int AttachEditMenu(HWND edit) {
    if (!edit) return 0;
    SetWindowSubclass(edit, EditProc, kSubclassId, 0);
    return 1;
}

HMENU BuildEditMenu(HWND edit) {
    // Copy needs only text, even in a disabled edit; every other item also needs an enabled edit.
    // Cut, Clear and Select All depend on there being any text, not on a selection.
    const bool enabled = IsWindowEnabled(edit) != FALSE;
    const bool hasText = GetWindowTextLengthW(edit) > 0;
    const bool canUndo = SendMessageW(edit, EM_CANUNDO, 0, 0) != 0;
    const bool clipboardText = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
    HMENU menu = CreatePopupMenu();
    Append(menu, kEditUndo, IDS_EDIT_UNDO, enabled && canUndo);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    Append(menu, kEditCut, IDS_EDIT_CUT, enabled && hasText);
    Append(menu, kEditCopy, IDS_EDIT_COPY, hasText);
    Append(menu, kEditPaste, IDS_EDIT_PASTE, enabled && clipboardText);
    Append(menu, kEditClear, IDS_EDIT_CLEAR, enabled && hasText);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    Append(menu, kEditSelectAll, IDS_EDIT_SELECT_ALL, enabled && hasText);
    return menu;
}

void RunEditCommand(HWND edit, UINT command) {
    switch (command) {
    case kEditUndo:
        // Emptying the undo buffer after undoing makes EM_CANUNDO false, so Undo is grayed until
        // the next change.
        SendMessageW(edit, EM_UNDO, 0, 0);
        SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
        break;
    case kEditCut:
        SendMessageW(edit, WM_CUT, 0, 0);
        break;
    case kEditCopy:
        SendMessageW(edit, WM_COPY, 0, 0);
        break;
    case kEditPaste:
        SendMessageW(edit, WM_PASTE, 0, 0);
        // After a paste the whole text is selected.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        break;
    case kEditClear:
        SendMessageW(edit, WM_CLEAR, 0, 0);
        break;
    case kEditSelectAll:
        SendMessageW(edit, EM_SETSEL, 0, -1);
        break;
    }
}

} // namespace common
