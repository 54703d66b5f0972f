// The folder view a host gets from VShellGetListView: one folder of any namespace in a touch list
// control, with its images, thumbnails, sorting, filter and check mode. The host talks to it through
// ShellListView and through the window messages below; the control's own messages and notifications
// (style bits, -177 and the rest) apply as well.
#pragma once

#include "vshell/Items.h"

#include <windows.h>
#include <commctrl.h>

// The list-view object's interface. Made by VShellGetListView; it owns itself and ends with Destroy.
struct ShellListView {
    // Slot 0: the item at `index` of the shown items, or null. Borrowed: valid until the list changes.
    virtual PIDL GetItem(int index) = 0;
    // Slot 1: makes the control; null on failure.
    virtual HWND Create(DWORD style, const RECT* rect, HWND parent, UINT id) = 0;
    // Slot 2: a control in place of `existing` (its rectangle, parent, id, styles and z-order); the
    // old window is destroyed. Null on failure (the old window then stays).
    virtual HWND ReplaceControl(HWND existing) = 0;
    // Slot 3: inserts or replaces column `index` (0..4) showing display-name kind `kind`. FALSE for
    // an index above 4, with nothing stored.
    virtual BOOL SetColumn(int index, int kind, const wchar_t* title, int format, int width) = 0;
    // Slot 4: lists `folder` (enumeration flags plus kListBrowse*), sorted by `sortKind` (-1 keeps
    // the current sort). The number of items shown; 0 on failure, the list then empty.
    virtual int Browse(PIDL folder, uint32_t flags, int sortKind, const void* filter, void* userData) = 0;
    // Slot 5: the owner passes its WM_NOTIFY here; 1 when handled (a column click sorts).
    virtual BOOL OnNotify(HWND owner, NMHDR* header, LRESULT* result) = 0;
    // Slot 6: destroys the window when it still exists and frees the object.
    virtual void Destroy() = 0;

  protected:
    ~ShellListView() = default;
};

// Browse flags beyond the enumeration's own.
constexpr uint32_t kListBrowseKeepItems = 0x80000000;    // add to the list instead of clearing it
constexpr uint32_t kListBrowseNoSort = 0x08000000;
constexpr uint32_t kListBrowseNoRepaint = 0x04000000;
constexpr uint32_t kListBrowseKeepDirection = 0x02000000;

// Messages of the list view (besides LVM_* and the control's own).
constexpr UINT kListSetSort = 4296;      // wParam kind (1..254), kSortFoldersFirst forces ascending; lParam non-zero keeps the direction
constexpr UINT kListGetSort = 4297;      // the sort kind
constexpr UINT kListAddCopy = 4299;      // lParam PIDL: a copy joins the list; answers the copy or 0
constexpr UINT kListSetMarker = 4301;    // wParam marker; repaints when it changed; 1
constexpr UINT kListSetOverrides = 4302; // lParam ListIconOverrides* from the ShellAllocator; the list owns it
constexpr UINT kListRename = 4304;       // wParam new name, lParam the item; 1 or 0
constexpr UINT kListGetTotals = 4305;    // wParam ListTotalsRecord* (all), lParam ListTotalsRecord* (selected or checked)
constexpr UINT kListInvertSelection = 4307;
constexpr UINT kListForwardToOwner = 0x8101;

// Sent to the owner when thumbnails come from the platform's decoder (JPEG only): NMHDR.
constexpr int kNotifyPlatformThumbnails = -215;

struct ListTotalsRecord {
    uint32_t folders;
    uint32_t files;
    uint64_t bytes;
};

// The icon override table of kListSetOverrides. Images are values as in ItemHeader::icon: a system
// image-list index, or a standard icon code (kIconFirstStandard and up); -1 leaves the choice to the
// list. Extensions are lower case, without the dot.
struct ListIconOverride {
    wchar_t extension[16];
    int32_t image;
};
struct ListIconOverrides {
    int32_t folderImage;
    int32_t archiveImage;
    int32_t defaultImage;
    uint32_t count;
    ListIconOverride entries[1]; // `count` entries
};
