// File operations and the owner-window messages: the request to VShellStreamOpp, its flags, and the
// change notification the shell sends to the owner window.
#pragma once

#include "vshell/Items.h"
#include "vshell/UiObjects.h"

// Per-item callback of a request: a non-zero answer cancels the whole operation (result 12000).
typedef uint32_t (*StreamOppCallback)(uint32_t operation, PIDL item, const wchar_t* sourcePath,
                                      const wchar_t* destinationPath, uint32_t result, UINT_PTR context);

// The request block of VShellStreamOpp (36 bytes in the 32-bit layout; `size` holds sizeof).
// The owner window and the callback context are pointer-sized so that they can carry a handle or a
// pointer on 64-bit Windows.
struct StreamOppRequest {
    uint32_t size;
    uint32_t operation;       // a CMD_* number
    uint32_t flags;           // SOF_*
    HWND owner;               // parent of dialogs, target of the owner-window messages; may be null
    uint32_t count;
    PIDL* items;              // `count` items of one namespace
    void* target;             // folder item, or a ShellFolder / ShellStream with the SOF_TARGET_* flags
    StreamOppCallback callback;
    UINT_PTR callbackContext;
};

// Request flags (caller: set by the caller; engine: added by the engine to describe the run).
constexpr uint32_t SOF_NO_NOTIFY = 0x2;                 // caller
constexpr uint32_t SOF_OVERWRITE_SILENTLY = 0x4;        // caller
constexpr uint32_t SOF_NOTIFY_TRANSFER = 0x8;           // caller
constexpr uint32_t SOF_SINGLE_BAR = 0x10000;            // engine
constexpr uint32_t SOF_DUAL_BARS = 0x20000;             // caller
constexpr uint32_t SOF_NO_TARGET_TEXT = 0x40000;        // engine
constexpr uint32_t SOF_COUNT_PROGRESS = 0x80000;        // engine
constexpr uint32_t SOF_MOVE_EACH = 0x100000;            // engine
constexpr uint32_t SOF_MOVE_AFTER = 0x200000;           // engine
constexpr uint32_t SOF_NO_BUFFER = 0x400000;            // engine
constexpr uint32_t SOF_NO_PROGRESS = 0x800000;          // caller
constexpr uint32_t SOF_HAS_CALLBACK = 0x2000000;        // caller
constexpr uint32_t SOF_CLOSE_MODE3 = 0x20000000;        // caller
constexpr uint32_t SOF_TARGET_FOLDER_OBJECT = 0x40000000; // caller
constexpr uint32_t SOF_TARGET_STREAM = 0x80000000;      // caller

// Owner-window messages (wParam 0).
constexpr UINT WM_SHELL_CONFIRM = 0x7F01;            // lParam ConfirmRequest*; non-zero = go ahead
constexpr UINT WM_SHELL_NOTIFY = 0x7F02;             // lParam ShellChangeNotify*, valid during the send
constexpr UINT WM_SHELL_GETCONFIRMSETTINGS = 0x7F03; // lParam u32* set to 20; answer ConfirmSettings*
// lParam 0; answer: the host's own StdProgressInterface for the operation, or 0 for the standard
// progress window. The engine calls its Create(owner, total, dual) first and its Release() last, and
// drives it with the PRM_* messages in between (a host with a progress display of its own, such as
// a terminal, shows the operation's progress there).
constexpr UINT WM_SHELL_GETPROGRESS = 0x7F04;
// lParam ErrorReport*, valid during the send; answer IDOK, IDYES or IDNO to stand for the user's
// click in the error box of a run (0: the box is shown). A host without a screen (a terminal)
// reports failures its own way, and nothing in its runs waits for a click.
constexpr UINT WM_SHELL_REPORTERROR = 0x7F05;
struct ErrorReport {
    const wchar_t* text;  // the box's whole text, the question included when `ask` is set
    const wchar_t* title;
    uint32_t ask;         // non-zero: Yes goes on with the items that follow, No stops
};

// Change events (the platform shell's values where it has them, and the system's own).
#ifndef SHCNE_RENAMEITEM
#define SHCNE_RENAMEITEM 0x00000001L
#define SHCNE_DELETE 0x00000004L
#define SHCNE_MKDIR 0x00000008L
#define SHCNE_RMDIR 0x00000010L
#define SHCNE_NETSHARE 0x00000200L
#define SHCNE_NETUNSHARE 0x00000400L
#define SHCNE_UPDATEDIR 0x00001000L
#define SHCNE_UPDATEITEM 0x00002000L
#define SHCNE_RENAMEFOLDER 0x00020000L
#endif
constexpr uint32_t NOTIFY_MOVE_TARGET_CHOSEN = 0x200000;
constexpr uint32_t NOTIFY_COPIED = 0x1000000;  // first = source path, second = destination path
constexpr uint32_t NOTIFY_MOVED = 0x2000000;
constexpr uint32_t NOTIFY_BEFORE_RENAME = 0x4000000;

// The change record of WM_SHELL_NOTIFY (28 bytes in the 32-bit layout). The sender owns it; it is
// valid only while the message is being sent.
struct ShellChangeNotify {
    uint32_t reserved;   // 0
    uint32_t length;     // 24, the value receivers look for, on every architecture
    uint32_t event;
    uint32_t paths;      // 1: both items are UTF-16 paths; 0: first is a PIDL, second a new name
    const void* item1;
    const void* item2;   // or null
    uint16_t kind;       // kind word of the items; the file system always puts 0x10
    uint16_t reserved2;  // 0
};
