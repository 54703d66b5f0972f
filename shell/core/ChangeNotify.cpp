// Change notifications to the owner window.
#include "ChangeNotify.h"

namespace shell {

// Zero-initializes the whole record first, so any field not set here stays zero; `paths` is stored
// as 1 or 0.
ShellChangeNotify MakeChangeNotify(uint32_t event, const void* item1, const void* item2, bool paths, uint16_t kind) {
    ShellChangeNotify record{};
    record.reserved = 0;
    record.length = 24;
    record.event = event;
    record.paths = paths ? 1 : 0;
    record.item1 = item1;
    record.item2 = item2;
    record.kind = kind;
    return record;
}

void SendChangeNotify(HWND owner, uint32_t event, const void* item1, const void* item2, bool paths, uint16_t kind,
                      bool quiet) {
    if (!owner || quiet) return;
    ShellChangeNotify record = MakeChangeNotify(event, item1, item2, paths, kind);
    // SendMessageW waits until the owner has handled the message, so the stack record is valid
    // only during that call and the owner must not keep the pointer.
    SendMessageW(owner, WM_SHELL_NOTIFY, 0, reinterpret_cast<LPARAM>(&record));
}

} // namespace shell
