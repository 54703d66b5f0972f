// Exports of the shell library (VFileShell.dll). Extensions and hosts link its import library.
// No exception crosses an export.
#pragma once

#include "vshell/Folder.h"
#include "vshell/ListView.h"
#include "vshell/Memory.h"
#include "vshell/PidlArray.h"
#include "vshell/Progress.h"
#include "vshell/Operations.h"
#include "vshell/UiObjects.h"

#ifdef VSHELL_BUILDING_SHELL
#define VSHELL_API __declspec(dllexport)
#else
#define VSHELL_API __declspec(dllimport)
#endif

extern "C" {
// Stores the address of the ShellAllocator; returns 1.
VSHELL_API BOOL VShellGetMalloc(ShellAllocator** allocator);
// A new list-view object in *view (null without memory); the host ends it with Destroy. Returns 0.
VSHELL_API HRESULT VShellGetListView(ShellListView** view);
// Fills the small and large standard-icon lists (from the skin folder when both bitmaps are null).
VSHELL_API HRESULT VShellSetExplicitIcons(HBITMAP smallStrip, HBITMAP largeStrip, COLORREF mask, DWORD reserved);
// Closes the archive module's open archives and frees it, applies the recycle-bin limit; 0.
VSHELL_API HRESULT VShellDestroyModule();
// Absolute file item for an existing path on the C runtime heap; E_FAIL with a null item otherwise.
VSHELL_API HRESULT VShellCreateFilePidl(const wchar_t* path, PIDL* item);
// Special items: 0 the device root, 10 the recycle bin, 18 the network root. E_FAIL and a null
// item for any other id or when the item cannot be made.
VSHELL_API HRESULT VShellGetSpecialFolderLocation(HWND owner, int id, PIDL* item);
// The text for an error code (a Windows error or one of the system's codes) in `buffer` of `size`
// characters; "unknown error" when nobody knows the code. Returns 0.
VSHELL_API HRESULT VShellGetErrorString(uint32_t code, wchar_t* buffer, uint32_t size);
// New array with one reference (blockSize bytes per pool block; heap null = C runtime heap), or null.
VSHELL_API DynPidlArray* VShellCreateDynPidlArray(uint32_t blockSize, PrivateHeap* heap);
// Makes and shows the progress window owned by `owner`: the main bar runs 0..total, `dual` non-zero
// adds the file bar. Null only without memory; without a window the object answers every message 0.
// The caller ends it with Release, on the thread that made it.
VSHELL_API StdProgressInterface* CreateStdProgressInterface(HWND owner, uint32_t total, uint32_t dual);
// Runs a file operation (copy, move, delete, duplicate, extract, restore, encrypt, decrypt) between
// any two namespaces; synchronous, on the caller's thread, with the system's questions, progress
// window and change notifications. The result:
//   0       everything was done;
//   87      the request is malformed, or refused before anything was touched (the destination lies
//           inside a selected folder, or an item lies in the destination without becoming a copy);
//   12000   the user cancelled (what was done stays done; every source not yet moved is intact);
//   12008   the user chose to skip items (nothing failed);
//   other   the first failure of an item (each was reported as it happened; the user went on), or
//           the error that ended the run (8 out of memory, 50 not supported, 6000 encryption...).
// Moving an item to the folder it lies in does nothing and answers 0.
VSHELL_API uint32_t VShellStreamOpp(StreamOppRequest* request);
// The process-wide overwrite and delete confirmations (also GetUIObject identifier 7).
VSHELL_API FilePromptInfo* VShellGetFilePromptInfo();
// Asks for a new name of `item` (display name with or without its extension): 0 and the name in
// `name` (260 characters; with keepExtension the item's extension is added back), or E_FAIL with an
// empty `name` when the user cancelled.
VSHELL_API HRESULT VShellRenameDlg(HWND owner, PIDL item, wchar_t* name, BOOL keepExtension);
// Asks for a name and creates that folder in `parent` through its namespace: 0 and the name in
// `name` (260 characters) once it exists, else E_FAIL.
VSHELL_API HRESULT VShellMkDirDlg(HWND owner, PIDL parent, wchar_t* name);
// Deletes the recycle bin of the device and of every storage card with everything in it; 1.
VSHELL_API BOOL VShellEmptyRecycleBin();
}
