// What an owner of the touch list control ("TouchListCtrl") sends it and receives from it: the
// control's own messages, its style bits and the records of its notifications.
//
// The control holds no item data. It knows the count, the columns, the selection and the scroll
// position, and asks its owner (the parent window) for every text, image and check state with
// TouchListNotify::GetItem, as a virtual list does. Notifications arrive as WM_NOTIFY on the owner's
// thread while the control waits for the answer; the owner must not destroy the control from inside
// one. Codes are signed 32-bit values, compared through NMHDR::code.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <stdint.h>

namespace shell {

class TickSource;

constexpr wchar_t kTouchListClass[] = L"TouchListCtrl";

// ---- View modes (window style bits kViewModeMask)
constexpr DWORD kViewLargeIcons = 0x0;
constexpr DWORD kViewDetails = 0x1;
constexpr DWORD kViewSmallIcons = 0x2;
constexpr DWORD kViewTiles = 0x3; // two lines: the name, then the details
constexpr DWORD kViewThumbnails = 0x1000;
constexpr DWORD kViewModeMask = 0x1003;

// ---- Other window style bits
constexpr DWORD kStyleOwnerFill = 0x400;      // ask the owner before each item's background is filled
constexpr DWORD kStyleNoHeader = 0x4000;      // details without the header
constexpr DWORD kStyleFixedHeader = 0x8000;   // header not clickable, columns not resizable

// ---- Extended style bits (LVM_SETEXTENDEDLISTVIEWSTYLE / LVM_GETEXTENDEDLISTVIEWSTYLE)
constexpr DWORD kListFilterOnlyWhenActive = 0x1; // typing starts no filter, it only edits one
constexpr DWORD kListSkinnedBars = 0x2;
constexpr DWORD kListCheckMode = 0x4;       // a tap toggles the item's check mark
constexpr DWORD kListDragSelects = 0x8;     // dragging across items selects the range
constexpr DWORD kListStripes = 0x20;        // alternating row colours (details and tiles)
constexpr DWORD kListAutoHideBars = 0x40;   // bars hide kBarHideDelay after scrolling stops
constexpr DWORD kListTapOnlySelects = 0x00200000; // opening takes a double tap
constexpr DWORD kListFreePanning = 0x02000000;
constexpr DWORD kListNoContextMenu = 0x08000000;

constexpr UINT_PTR kBarHideTimer = 122;
constexpr UINT kBarHideDelay = 2000;

// ---- The control's own messages
constexpr UINT kMsgApplySkin = 4090;      // wParam: TouchListSkin*; answers 1 when applied
constexpr UINT kMsgSelectionRange = 4091; // wParam: int* for the end (may be null); answers the anchor
constexpr UINT kMsgGetSkinColour = 4092;  // wParam: slot (low byte); answers the COLORREF, CLR_INVALID outside the table
constexpr UINT kMsgSetSkinColour = 4093;  // wParam: slot, lParam: COLORREF; answers 1, 0 outside the table
constexpr UINT kMsgSetFilter = 4094;      // wParam: const wchar_t* or null; answers 1, 0 when too long
constexpr UINT kMsgBarCommand = 0x802D;   // from a skinned bar (scrollbar/BarProtocol.h)
// lParam: IndexLabelSource* (scrollbar/IndexLabelSource.h) or null. Passed on to the vertical
// skinned bar, which keeps, replaces or drops its index strip for the source's label type. The
// owner sends it after every new listing and every new sort; the source stays valid until the next.
constexpr UINT kMsgSetIndexSource = 4095;

// The filter holds at most this many characters.
constexpr int kFilterMaxChars = 47;
// The buffer the control gives for an item's text.
constexpr int kItemTextChars = 256;
constexpr int kMaxColumns = 5;

// ---- Notification codes
constexpr int kNotifySelectionChanging = -100; // NMLISTVIEW; non-zero refuses
constexpr int kNotifySelectionChanged = -101;  // NMLISTVIEW
constexpr int kNotifyColumnClick = -108;       // NMLISTVIEW, iSubItem: the column
constexpr int kNotifyGetItem = -177;           // TouchListItemInfo
constexpr int kNotifyCheckToggled = -178;      // NMLISTVIEW, uNewState kCheckedState or 0; non-zero accepts
constexpr int kNotifyOpen = -190;              // NMLISTVIEW
constexpr int kNotifyContextMenu = -191;       // NMLISTVIEW, ptAction in screen coordinates
constexpr int kNotifyTap = -192;               // NMLISTVIEW
constexpr int kNotifyFilterChanged = -193;     // TouchListFilterChange
constexpr int kNotifyViewModeChanging = -194;  // NMLISTVIEW, uOldState and uNewState: the modes
constexpr int kNotifyEnter = -195;             // NMLISTVIEW
constexpr int kNotifyItemFill = -196;          // TouchListItemFill (style kStyleOwnerFill)
constexpr int kNotifyGoToParent = -197;        // NMLISTVIEW
constexpr int kNotifyPositionQuery = -198;     // TouchListPositionQuery; answers an item index or -1
constexpr int kNotifyScrolling = -200;         // TouchListScrolling
constexpr int kNotifyRangeDragged = -201;      // NMLISTVIEW, iItem the end, lParam the anchor

// List-view messages with a meaning of their own here:
// - LVM_SETCOLUMNW / LVM_GETCOLUMNW: LVCF_FMT carries the sort mark the header draws (HDF_SORTUP,
//   HDF_SORTDOWN); LVCF_SUBITEM is the column's kind value, kept for the owner.
// - LVM_SETITEMSTATE with item -1 and LVIS_SELECTED in check mode checks every item: one
//   kNotifyCheckToggled with iItem -1; the owner's non-zero answer checks them all.
// - LVM_GETNEXTITEM with LVNI_FOCUSED (from -1): the focused item.
// - LVM_SETIMAGELIST: LVSIL_SMALL for details and small icons, LVSIL_NORMAL for the others.
// The two-line tiles ask kNotifyGetItem for columns 1 and up (column 1 when there are no columns)
// and show them on the details line.

// The check state bit of TouchListItemInfo (item.state / item.stateMask) and of kNotifyCheckToggled.
constexpr UINT kCheckedState = 0x100;

// kNotifyGetItem. item.mask says what is wanted: LVIF_TEXT (item.iSubItem is the column, pszText a
// buffer of cchTextMax = kItemTextChars characters), LVIF_IMAGE (an index into the image list of the
// mode, LVM_SETIMAGELIST), LVIF_STATE with stateMask kCheckedState. The owner fills what is asked.
struct TouchListItemInfo {
    NMLVDISPINFOW info;
    // The part of the name to highlight (the filter's match), in characters; length 0 for none.
    int matchStart;
    int matchLength;
    // Thumbnail mode: a picture drawn in place of the image, scaled into the icon rectangle. The
    // owner keeps it.
    HBITMAP thumbnail;
};

// kNotifyFilterChanged: the filter text (null when cleared) and the count the control has. The owner
// sets newCount (which may be 0: nothing matches) to change the count; -1 keeps it. A non-zero
// answer is taken as the new count too.
struct TouchListFilterChange {
    NMHDR hdr;
    const wchar_t* text;
    int count;
    int newCount;
};

// kNotifyItemFill, sent before an item's background is filled. fill and text hold the colours the
// control is about to use; a non-zero colour the owner leaves there is used instead.
struct TouchListItemFill {
    NMHDR hdr;
    HDC dc;
    int item;
    RECT rect;
    COLORREF fill;
    COLORREF text;
};

// kNotifyPositionQuery: a skinned bar asks which item lies at a position. values holds the bar's
// record (percent request: 0 and the percentage; value request: the label value); request the bar's
// region code and label bits. For a percent request the owner may put the item's label (its size, or
// its FILETIME low and high) into values for the bar to show.
struct TouchListPositionQuery {
    NMHDR hdr;
    int32_t values[2];
    uint32_t request;
};

// kNotifyScrolling: 1 scrolling began, 3 scrolling ended.
struct TouchListScrolling {
    NMHDR hdr;
    int32_t kind;
};

// An object that sees the control's messages and notifications before anybody else: the shell's
// list view, which is the control and its data at once. Called on the control's thread.
struct TouchListHook {
    // True when the message is answered (with *result); false lets the control handle it.
    virtual bool HookMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
    // True when the notification is answered (with *result); false sends it on to the parent.
    virtual bool HookNotify(NMHDR& header, LRESULT* result) = 0;
    // The window is gone (after WM_NCDESTROY); no further calls follow.
    virtual void HookDetached() = 0;

  protected:
    ~TouchListHook() = default;
};

// Optional lpParam of CreateWindowEx for the control: a clock other than the system's (tests) and a
// hook. Either may be null.
struct TouchListCreateParams {
    UINT size; // sizeof(TouchListCreateParams)
    TickSource* clock;
    TouchListHook* hook;
};

// wParam anchor, lParam end: selects that range of items (focus at the end); 1, or 0 outside the items.
constexpr UINT kMsgSelectRange = 4089;

// The skin object of kMsgApplySkin (the host parses its skin file): the section named with its
// brackets ("[ListControl.Bar]") as "key=value" lines in file order, each ended by a null, the last
// by two (GetPrivateProfileSection's form); null when the skin has no such section. ANSI text. The
// block stays valid until the next call.
struct TouchListSkin {
    virtual const char* GetSection(const char* bracketedName) = 0;

  protected:
    ~TouchListSkin() = default;
};

} // namespace shell
