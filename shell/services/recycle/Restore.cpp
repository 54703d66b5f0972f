// RestoreItems: recycled files go back to where they were.
#include "RecycleBin.h"
#include "ArchiveProxy.h"
#include "BinLocation.h"
#include "FileItems.h"
#include "Language.h"
#include "RecycleIndex.h"
#include "ShellResources.h"
#include "device/Device.h"
#include "vshell/Operations.h"

#include <optional>
#include <string>

namespace shell {
namespace {

constexpr uint16_t kFileSystemKind = kKindFileSystem;
// What a view of the bin shows: file-system items of the recycle-bin folder.
constexpr uint16_t kRecycleBinKind = kKindFileSystem | kKindRecycleBin;

uint32_t LastErrorOr(uint32_t fallback) {
    const DWORD error = GetLastError();
    return error ? error : fallback;
}

CeFindData FindDataOf(const std::wstring& path) {
    CeFindData data{};
    if (!platform::DevFindFirstEntry(path.c_str(), &data)) data.attributes = INVALID_FILE_ATTRIBUTES;
    return data;
}

// Makes each missing folder above `path`, telling the owner of each; 0 or the error.
uint32_t MakeFoldersAbove(const std::wstring& path, RunServices& run) {
    for (size_t slash = path.find(L'\\', 1); slash != std::wstring::npos;
         slash = path.find(L'\\', slash + 1)) {
        const std::wstring folder = path.substr(0, slash);
        const DWORD attributes = platform::DevGetAttributes(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
            continue;
        }
        if (!platform::DevCreateFolder(folder.c_str())) return LastErrorOr(ERROR_PATH_NOT_FOUND);
        run.Notify(SHCNE_MKDIR, folder.c_str(), nullptr, kFileSystemKind);
    }
    return 0;
}

// Puts the file in its place; `replace` only once the user agreed to replace what is there, and
// then in one step, so that the old file goes only when the restored one takes its place.
uint32_t MoveBack(const std::wstring& recycled, const std::wstring& original, bool replace) {
    if (!replace)
        return platform::DevMoveFile(recycled.c_str(), original.c_str()) ? 0
                                                                         : LastErrorOr(ERROR_ACCESS_DENIED);
    // The question named a read-only file as such: the answer covers its read-only bit.
    const DWORD attributes = platform::DevGetAttributes(original.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        platform::DevSetAttributes(original.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (platform::DevMoveFileEx(recycled.c_str(), original.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
    const uint32_t error = LastErrorOr(ERROR_ACCESS_DENIED);
    if (attributes != INVALID_FILE_ATTRIBUTES) platform::DevSetAttributes(original.c_str(), attributes);
    return error;
}

bool IsArchiveFile(const std::wstring& path) {
    const std::wstring_view name = LastComponent(path);
    const size_t dot = name.rfind(L'.');
    return dot != std::wstring_view::npos && dot > 0 &&
           TheArchiveProxy()->IsArchiveExtension(std::wstring(name.substr(dot)).c_str());
}

// The entry of the recycled file `recycled` in its bin's open index, with the place it may go back
// to; -1 when the index does not know one.
int RecordedOrigin(const RecycleIndex& index, const std::wstring& recycled, std::wstring* original) {
    if (!index.IsValid()) return -1;
    const int entry = index.FindEntry(LastComponent(recycled), original);
    if (entry < 0 || !IsRestorablePath(*original) || SameName(*original, recycled) ||
        !IsNameInBinOf(LastComponent(recycled), LastComponent(*original)))
        return -1;
    return entry;
}

class Restorer {
  public:
    explicit Restorer(RunServices& run) : m_run(run) {
        common::LoadStr(IDS_RECYCLE_BIN, m_binTitle, 64);
        common::LoadStr(IDS_RECYCLE_NO_ORIGIN, m_noOrigin, 256);
    }

    // 0 to go on with the next item, else the code that ends the run.
    uint32_t RestoreOne(PIDL item) {
        std::wstring recycled;
        if (!DevicePathOf(item, &recycled)) return Failed(L"", ERROR_BAD_PATHNAME, nullptr);
        // A device path starts with a backslash: its folder is what comes before the last one.
        const std::wstring bin = recycled.substr(0, recycled.rfind(L'\\'));
        const std::wstring_view name = LastComponent(recycled);

        if (!SameName(LastComponent(bin), kBinFolderName))
            return Failed(recycled, ERROR_FILE_NOT_FOUND, m_noOrigin);

        // The index is held until the file is back and its entry gone, so that no other operation
        // takes the file's name in the bin meanwhile; but not while the user is asked: every delete
        // into this bin would wait for the answer. One that cannot be opened knows nothing either:
        // the file stays where it is.
        std::optional<RecycleIndex> index(std::in_place, bin, false, kIndexWaitMs);
        if (index->How() == RecycleIndex::Opened::Locked)
            return Failed(recycled, kErrRecycleBinBusy, nullptr);
        std::wstring original;
        int entry = RecordedOrigin(*index, recycled, &original);
        if (entry < 0) return Failed(recycled, ERROR_FILE_NOT_FOUND, m_noOrigin);

        if (const uint32_t error = MakeFoldersAbove(original, m_run)) return Failed(recycled, error, nullptr);
        const CeFindData source = FindDataOf(recycled);
        const CeFindData existing = FindDataOf(original);
        const bool exists = existing.attributes != INVALID_FILE_ATTRIBUTES;
        if (exists && (existing.attributes & FILE_ATTRIBUTE_DIRECTORY))
            return Failed(recycled, ERROR_ALREADY_EXISTS, nullptr);
        if (exists) {
            index.reset();
            if (!m_run.ConfirmReplace(original.c_str(), existing,
                                      source.attributes != INVALID_FILE_ATTRIBUTES ? &source : nullptr)) {
                m_run.CountSkipped();
                return m_run.Cancelled() ? kErrCancelled : 0;
            }
            // The bin may have changed meanwhile: the file's entry is looked up again.
            index.emplace(bin, false, kIndexWaitMs);
            if (index->How() == RecycleIndex::Opened::Locked)
                return Failed(recycled, kErrRecycleBinBusy, nullptr);
            std::wstring again;
            entry = RecordedOrigin(*index, recycled, &again);
            if (entry < 0 || again != original) return Failed(recycled, ERROR_FILE_NOT_FOUND, m_noOrigin);
        }
        if (!m_run.Progress(recycled.c_str(), original.c_str(), 1)) return kErrCancelled;

        if (const uint32_t error = MoveBack(recycled, original, exists))
            return Failed(recycled, error, nullptr);
        const std::wstring shown = std::wstring(L"\\") + m_binTitle + L"\\" + std::wstring(name);
        m_run.Notify(SHCNE_DELETE, shown.c_str(), nullptr, kRecycleBinKind);
        m_run.Notify(IsArchiveFile(original) ? SHCNE_UPDATEDIR : SHCNE_UPDATEITEM, original.c_str(), nullptr,
                     kFileSystemKind);
        index->RemoveEntries(static_cast<uint32_t>(entry), static_cast<uint32_t>(entry));
        m_run.CountDone();
        return 0;
    }

  private:
    // Reports the item's failure; 0 when the user goes on, else the code that ends the run.
    uint32_t Failed(const std::wstring& recycled, uint32_t code, const wchar_t* detail) {
        m_run.CountFailed(code);
        return m_run.ReportFailure(IDS_CANNOT_MOVE, recycled.c_str(), code, detail) ? 0 : code;
    }

    RunServices& m_run;
    wchar_t m_binTitle[64];
    wchar_t m_noOrigin[256];
};

} // namespace

bool OriginalPlaceOf(const wchar_t* recycledPath, std::wstring* originalPath) {
    if (!recycledPath || !originalPath || recycledPath[0] != L'\\') return false;
    const std::wstring recycled(recycledPath);
    const std::wstring bin = recycled.substr(0, recycled.rfind(L'\\'));
    if (!SameName(LastComponent(bin), kBinFolderName)) return false;
    // A look-up writes nothing: without an index there is nothing to find.
    const RecycleIndex index(bin, false, kIndexWaitMs);
    return RecordedOrigin(index, recycled, originalPath) >= 0;
}

uint32_t RestoreItems(RunServices& run) {
    DynPidlArray* work = run.WorkList();
    if (!work) return 0;
    const PidlVector* items = VectorOf(work);
    Restorer restorer(run);
    for (int32_t i = 0; i < items->count; ++i) {
        if (run.Cancelled()) return kErrCancelled;
        PIDL item = items->items[i];
        // The bin holds files only; a folder in the list has nothing to go back.
        if (!item || IsFolderItem(item)) continue;
        if (const uint32_t result = restorer.RestoreOne(item)) return result;
    }
    return 0;
}

} // namespace shell
