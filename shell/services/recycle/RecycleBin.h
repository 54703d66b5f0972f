// The recycle bin as the rest of the shell uses it: the settings, moving a deleted file in,
// restoring, emptying and trimming, and the options page. One bin per volume: "~Recycled" at the
// root of the device and of each storage card, with the index "~Recycle.rrb".
#pragma once

#include "services/engine/RunServices.h"
#include "vshell/UiObjects.h"

#include <string>

namespace shell {

struct RecycleSettings {
    bool disabled = false;    // RecycleBinDisable
    uint32_t percentage = 10; // RecycleBinPercDrive: share of a volume its bin may hold
};

// HKLM\Software\VENDRA\Shell, defaults where values are missing (a percentage above 100 is 100).
RecycleSettings LoadRecycleSettings();
// Written by the options page only.
bool SaveRecycleSettings(const RecycleSettings& settings);

// MoveToRecycleBin's answer for a file the bin cannot take (4 GB or more, on the network folder, not
// below the bin's limit, a name too long for the bin): the file is untouched, and the caller deletes
// it for good once the user knows. Never returned by an export.
constexpr uint32_t kNotRecyclable = 0x20000001;

// MoveToRecycleBin's and RestoreItems' answers when a bin's index cannot be used. The file is left
// where it was: unrecorded it could never go back. Win32 codes of the application range (bit 29);
// VShellGetErrorString explains them.
constexpr uint32_t kErrRecycleBinBusy = 0x20000002;  // another operation or program holds the index
constexpr uint32_t kErrRecycleBinIndex = 0x20000003; // the index cannot be read, made or written

// Moves a file of the device (a device path) into its volume's bin and records it: 0, a platform
// error or one of the two above (the file is as it was), or kNotRecyclable. Nothing in the bin is
// replaced: when a file of the same name lies there the new one takes a numbered name of its own
// ("readme (2).txt"), which the index records. A file that already lies in a bin is deleted for good
// here (that is what deleting it means) and its entry forgotten: 0 or the delete's error.
uint32_t MoveToRecycleBin(const wchar_t* path, uint32_t percentage);

// Where the recycled file `recycledPath` (a file in a bin, under its name there) was deleted from,
// as its bin's index records it: a device path the file may go back to. False when the index does
// not know it or cannot be read now.
bool OriginalPlaceOf(const wchar_t* recycledPath, std::wstring* originalPath);

// The engine's step for CMD_RESTORE: puts each work-list item (a file in a bin) back where it was,
// creating missing folders on the way and asking before it replaces an existing file. An item
// whose original place is not known, or whose bin's index another operation holds, stays in the
// bin (reported). 0, or the error of the failure
// that ended the run (kErrCancelled when the user cancelled).
uint32_t RestoreItems(RunServices& run);

// Deletes every bin with everything in it (VShellEmptyRecycleBin).
void EmptyRecycleBins();

// Trims every bin to its share of its volume, or empties them all when the bin is switched off.
void TrimAllBins();

// The options pages of the recycle-bin folder (GetUIObject identifier 4): page 0 is the bin's. A
// static object; Release does nothing.
OptionsPages* RecycleBinOptionsPages();

// The host's message to an options page asking for its title: lParam a buffer of
// kOptionsPageTitleChars characters; the page answers 1.
constexpr UINT kOptionsPageGetTitle = WM_USER + 4;
constexpr int kOptionsPageTitleChars = 128;

// Names in a bin that are the bin's own, not recycled files: the index, its working copy and the
// folder of damaged indexes. Views of the bin leave them out; a file of such a name cannot go to
// the bin.
bool IsRecycleBinOwnFile(const wchar_t* name);

} // namespace shell
