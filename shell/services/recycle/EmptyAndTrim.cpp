// Emptying every bin (VShellEmptyRecycleBin) and trimming every bin to its limit.
#include "RecycleBin.h"
#include "BinLocation.h"
#include "RecycleIndex.h"
#include "VolumeCapacity.h"
#include "device/Device.h"
#include "vshell/Exports.h"

namespace shell {
namespace {

// Deletes a folder with everything in it; goes on after a failure, and removes the folder only when
// everything inside went. True when the folder is gone.
bool DeleteTree(const std::wstring& folder) {
    bool emptied = true;
    CeFindData data;
    {
        const platform::UniqueDevFind find(platform::DevFindFirst((folder + L"\\*").c_str(), &data));
        if (find) {
            do {
                const std::wstring path = folder + L"\\" + data.name;
                if (data.attributes & FILE_ATTRIBUTE_DIRECTORY) {
                    emptied = DeleteTree(path) && emptied;
                } else {
                    platform::DevSetAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                    emptied = platform::DevDeleteFile(path.c_str()) && emptied;
                }
            } while (platform::DevFindNext(find.Get(), &data));
        }
    }
    if (!emptied) return false;
    platform::DevSetAttributes(folder.c_str(), FILE_ATTRIBUTE_DIRECTORY);
    return platform::DevRemoveFolder(folder.c_str()) != FALSE;
}

class WaitCursor {
  public:
    WaitCursor() : m_previous(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(m_previous); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    HCURSOR m_previous;
};

} // namespace

void EmptyRecycleBins() {
    const WaitCursor wait;
    for (const std::wstring& bin : AllBinFolders())
        if (platform::DevFolderExists(bin.c_str())) DeleteTree(bin);
}

void TrimAllBins() {
    // Called from exports: nothing may leave it.
    try {
        const RecycleSettings settings = LoadRecycleSettings();
        // Switched off by the user: what the bins hold goes.
        if (settings.disabled || settings.percentage < 1) {
            EmptyRecycleBins();
            return;
        }
        for (const std::wstring& bin : AllBinFolders()) {
            if (!platform::DevFolderExists(bin.c_str())) continue;
            // A bin without a usable index is left alone: nothing says which of its files are oldest.
            RecycleIndex index(bin, false);
            if (index.IsValid()) index.Trim(BinLimit(VolumeCapacity(bin), settings.percentage));
        }
    } catch (...) {
        // Out of memory: the bins are trimmed next time.
    }
}

} // namespace shell

extern "C" BOOL VShellEmptyRecycleBin() {
    try {
        shell::EmptyRecycleBins();
    } catch (...) {
        // Out of memory halfway: what could be deleted is gone, the rest stays.
    }
    return TRUE;
}
