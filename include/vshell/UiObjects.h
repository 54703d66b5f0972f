// User-interface objects a namespace hands out through ItemHandler::GetUIObject, their identifiers,
// and the context-menu command numbers shared by every namespace and by the transfer engine.
#pragma once

#include "vshell/Items.h"
#include <stddef.h>
#include <commctrl.h>
#include <prsht.h>

struct ConfirmRequest;
struct ConfirmSettings;

// Identifiers have the form {FFFFFFFF-0000-0000-0000-0000000000NN}.
constexpr uint8_t kUiColumnProvider = 2;
constexpr uint8_t kUiContextMenu = 3;
constexpr uint8_t kUiOptionsPages = 4;
constexpr uint8_t kUiMenuExtender = 5;
constexpr uint8_t kUiFilePromptInfo = 7;

inline GUID UiObjectId(uint8_t number) {
    return GUID{0xFFFFFFFFu, 0, 0, {0, 0, 0, 0, 0, 0, 0, number}};
}

// True when `id` is the identifier of object `number` (a 16-byte compare).
inline bool IsUiObjectId(const GUID* id, uint8_t number) {
    if (!id) return false;
    const GUID expected = UiObjectId(number);
    return memcmp(id, &expected, sizeof(GUID)) == 0;
}

// GetColumn mask bits (a list-view column record); kColumnKind returns the display-name kind of the
// column in the record's order field.
constexpr UINT kColumnFormat = 0x1;
constexpr UINT kColumnWidth = 0x2;
constexpr UINT kColumnText = 0x4;
constexpr UINT kColumnKind = 0x20;

// List columns and sort-menu texts of a namespace (identifier 2); usually a singleton.
struct ColumnProvider {
    // E_FAIL past the last column. Width -1 fills the remaining width.
    virtual HRESULT GetColumn(int index, LVCOLUMNW* column) = 0;
    // `buffer` holds 64 characters; shortForm non-zero gives e.g. "by name", zero the long form.
    virtual HRESULT GetSortText(int index, wchar_t* buffer, int shortForm) = 0;
    virtual HRESULT Release() = 0;
};

constexpr uint32_t kMenuBackground = 0x20000; // QueryMenu: the folder-background menu
constexpr uint32_t kMenuQuiet = 2;           // context-menu flags word: send no change notifications

// Commands for a set of items (identifier 3); made per call. It borrows the items: the caller keeps
// them alive while the menu exists. Release frees it.
struct ContextMenu {
    virtual HRESULT QueryMenu(HMENU menu, UINT position, uint32_t flags) = 0;
    virtual HRESULT QueryCommand(UINT command) = 0; // 0 when it applies to the items
    virtual HRESULT InvokeCommand(UINT command, PIDL target, LPARAM extra) = 0;
    virtual HRESULT Release() = 0;
};

// Property pages for the host's options dialog (identifier 4). The page record is the 40-byte
// (32-bit) property-sheet page; GetPage answers -1 when its size is below that.
constexpr size_t kOptionsPageSize = offsetof(PROPSHEETPAGEW, pcRefParent) + sizeof(UINT*);

struct OptionsPages {
    virtual HRESULT GetPage(HWND owner, int index, PROPSHEETPAGEW* page) = 0;
    virtual HRESULT Release() = 0;
};

// Network-drive commands (identifier 5, file system only).
struct MenuExtender {
    virtual HRESULT Refresh() = 0;
    virtual HRESULT AddItems(HMENU menu, UINT position) = 0;
    virtual HRESULT Invoke(PIDL item, UINT command, wchar_t* path) = 0;
    virtual HRESULT Release() = 0;
};

// Overwrite and delete confirmations (identifier 7; also VShellGetFilePromptInfo). One static
// object; Release does nothing. Confirm answers 0 skip, 1 go ahead, 4 resume.
struct FilePromptInfo {
    virtual uint32_t Confirm(ConfirmRequest* request, const ConfirmSettings* settings) = 0;
    virtual HRESULT Release() = 0;
};

// Command numbers: one numbering for every context menu and for VShellStreamOpp's operations.
constexpr UINT CMD_COPY = 30001;
constexpr UINT CMD_MOVE = 30002;
constexpr UINT CMD_SHORTCUT = 30003;
constexpr UINT CMD_SHORTCUT_HOST = 30004; // a shortcut to a folder opens it in the host program
constexpr UINT CMD_RENAME = 30005;
constexpr UINT CMD_DELETE = 30006;
constexpr UINT CMD_PROPERTIES = 30007;
constexpr UINT CMD_NEWFOLDER = 30008;
constexpr UINT CMD_ENCRYPT = 30009;
constexpr UINT CMD_DECRYPT = 30010;
constexpr UINT CMD_MAP_DRIVE = 30011;
constexpr UINT CMD_DISCONNECT_DRIVE = 30012;
constexpr UINT CMD_DUPLICATE = 30013;
constexpr UINT CMD_MAIL = 30017;
constexpr UINT CMD_SEND_IR = 30018;
constexpr UINT CMD_RECEIVE_IR = 30019;
constexpr UINT CMD_COMPRESS = 30020;
constexpr UINT CMD_EXTRACT_TO = 30021;
constexpr UINT CMD_ARCHIVE_COMMENT = 30022;
constexpr UINT CMD_TEST_ARCHIVE = 30023;
constexpr UINT CMD_FORMAT_CARD = 30024;
constexpr UINT CMD_SEND_OBEX = 30025;
constexpr UINT CMD_SEND_BLUETOOTH = 30026;
constexpr UINT CMD_MOVE_TO = 30028;
constexpr UINT CMD_ADD_TO_TODAY = 30029;
constexpr UINT CMD_RESTORE = 30030;
constexpr UINT CMD_EMPTY_RECYCLE_BIN = 30031;
