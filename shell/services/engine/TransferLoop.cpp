// The working half of a run: the walk over the work list, the transfer of each file, existing
// targets, deletes and their questions, and the removal of a move's sources.
//
// What a run keeps of each entry decides what may be removed: a source goes only once its copy is
// complete, and a folder only when everything that was in it went. A failed or skipped item keeps
// its folders where they are.
#include "engine/EngineRun.h"
#include "ArchiveProxy.h"
#include "Confirmation.h"
#include "ErrorBox.h"
#include "Language.h"
#include "ShellResources.h"
#include "device/Device.h"
#include "engine/Volumes.h"

#include <algorithm>
#include <stdio.h>
#include <wctype.h>

namespace shell {
namespace {

constexpr uint32_t kSkippedItem = 0xFFFFFFFE;      // an item's result: left as it was by the user's choice
constexpr uint32_t kConfirmOverwrite = kAttrInRom; // set in the find data: the overwrite was agreed to
constexpr uint32_t kMaxDuplicates = 10000;
constexpr uint32_t kErrOutsideSelection = 13; // an entry lies in no selected item
constexpr uint32_t kErrEndOfFile = 996;       // a file ended before its recorded size

// The numbered copy prefix: its "%d" replaced by the number (a translated text is never given to
// printf).
std::wstring FormatWithNumber(const wchar_t* format, uint32_t number) {
    std::wstring text(format);
    const size_t at = text.find(L"%d");
    if (at != std::wstring::npos) text.replace(at, 2, std::to_wstring(number));
    return text;
}

enum class EntryState : uint8_t {
    Pending,
    Open,        // a folder the walk is inside (created, or to be deleted)
    Transferred, // a file copied completely (or deleted)
    Kept,        // it, or something inside it, stays where it is
};

uint64_t SizeOf(const CeFindData& data) {
    return (static_cast<uint64_t>(data.sizeHigh) << 32) | data.sizeLow;
}

uint16_t TypeOf(PIDL item) {
    return item ? static_cast<uint16_t>(item->kind & kKindTypeMask) : 0;
}

bool IsFolderEntry(PIDL item) {
    return IsFolderItem(item) && !(item->attributes & kItemArchive);
}

} // namespace

// ---- Paths ------------------------------------------------------------------------------------------

bool EngineRun::RelativePath(PIDL item, std::wstring* relative) const {
    const std::wstring path = FullPath(item);
    // The work list keeps the selection's order, so the selected item that holds this entry is the
    // last one found or a later one; the search wraps once for lists in any other order.
    const size_t count = m_selectionPaths.size();
    for (size_t step = 0; step < count; ++step) {
        const size_t k = (m_currentSelected + step) % count;
        if (!IsSameOrInside(path, m_selectionPaths[k])) continue;
        m_currentSelected = k;
        *relative = path.substr(m_bases[k].size());
        return true;
    }
    return false;
}

std::wstring EngineRun::CopyPrefixFor(PIDL selected) {
    wchar_t single[32], numbered[32];
    common::LoadStr(IDS_COPY_PREFIX, single, 32);
    common::LoadStr(IDS_COPY_PREFIX_N, numbered, 32);
    std::wstring name = NameOf(selected);
    // A copy of a copy is numbered anew, never "copy copy": the old prefix goes first.
    const std::wstring first = std::wstring(single) + L" ";
    if (name.compare(0, first.size(), first) == 0) {
        name.erase(0, first.size());
    } else if (name.find(L'(') != std::wstring::npos) {
        const size_t open = std::wstring(numbered).find(L"(%d)");
        if (open != std::wstring::npos && name.compare(0, open + 1, numbered, open + 1) == 0) {
            size_t end = open + 1;
            while (end < name.size() && iswdigit(name[end]))
                ++end;
            const std::wstring tail = std::wstring(numbered).substr(open + 4) + L" ";
            if (end > open + 1 && name.compare(end, tail.size(), tail) == 0) name.erase(0, end + tail.size());
        }
    }
    for (uint32_t n = 1; n <= kMaxDuplicates; ++n) {
        wchar_t prefix[64];
        if (n == 1)
            swprintf(prefix, 64, L"%ls ", single);
        else
            swprintf(prefix, 64, L"%ls ", FormatWithNumber(numbered, n).c_str());
        const std::wstring candidate = prefix + name;
        if (!platform::DevPathExists((m_destinationFolder + candidate).c_str())) return candidate;
    }
    return {};
}

// ---- The walk ---------------------------------------------------------------------------------------

uint32_t EngineRun::MainLoop() {
    if (m_destination && (m_destinationItem || (m_flags & SOF_TARGET_FOLDER_OBJECT))) {
        if (const uint32_t begun = m_destination->BeginTransfer()) return begun;
        m_destinationBatch = true;
    }
    if (m_flags & (SOF_MOVE_EACH | SOF_MOVE_AFTER)) {
        if (const uint32_t begun = m_source->BeginTransfer()) return begun;
        m_sourceBatch = true;
    }
    for (PIDL selected : m_selection) {
        m_selectionPaths.push_back(FullPath(selected));
        const std::wstring& path = m_selectionPaths.back();
        m_bases.push_back(m_operation == CMD_EXTRACT_TO ? path + L"\\"
                                                        : path.substr(0, path.find_last_of(L'\\') + 1));
    }
    PidlVector* vector = VectorOf(m_work.Get());
    const size_t count = static_cast<size_t>(vector->count);
    m_states.assign(count, static_cast<uint8_t>(EntryState::Pending));
    std::vector<std::pair<size_t, std::wstring>> open; // folders the walk is inside, outermost first
    std::vector<bool> notMade(count, false);           // folders whose copy could not be made
    uint32_t result = 0;
    auto keepOpenFolders = [&] {
        for (const auto& folder : open)
            m_states[folder.first] = static_cast<uint8_t>(EntryState::Kept);
    };
    auto leaveFolder = [&](size_t index, const std::wstring& path, bool more) {
        if (!(m_flags & SOF_MOVE_EACH) || m_confirm.cancelled) return;
        if (m_states[index] == static_cast<uint8_t>(EntryState::Kept)) return;
        PIDL folder = vector->items[index];
        const uint32_t removed = m_source->Delete(folder, nullptr);
        if (removed) {
            CountFailed(removed);
            m_states[index] = static_cast<uint8_t>(EntryState::Kept);
            keepOpenFolders();
            ReportItem(IDS_CANNOT_DELETE_FOLDER, path, removed, m_source.Get(), more);
            return;
        }
        m_states[index] = static_cast<uint8_t>(EntryState::Transferred);
        Notify(SHCNE_RMDIR, path.c_str(), nullptr, folder->kind);
    };

    for (size_t i = 0; i < count && !m_confirm.cancelled; ++i) {
        PIDL item = vector->items[i];
        const std::wstring path = FullPath(item);
        const bool more = i + 1 < count;
        // Leave the folders the walk has left (the nearest first).
        while (!open.empty() && !IsSameOrInside(path, open.back().second)) {
            const auto folder = open.back();
            open.pop_back();
            leaveFolder(folder.first, folder.second, more);
        }
        if (m_confirm.cancelled) break;
        std::wstring relative;
        if (!RelativePath(item, &relative)) {
            result = kErrOutsideSelection;
            break;
        }
        std::wstring target = relative;
        if (m_operation == CMD_DUPLICATE) {
            PIDL selected = m_selection[m_currentSelected];
            auto known = std::find_if(m_prefixes.begin(), m_prefixes.end(),
                                      [&](const auto& entry) { return entry.first == selected; });
            if (known == m_prefixes.end()) {
                m_prefixes.emplace_back(selected, CopyPrefixFor(selected));
                known = m_prefixes.end() - 1;
            }
            if (known->second.empty()) {
                CountFailed(ERROR_ALREADY_EXISTS);
                ReportItem(IDS_CANNOT_COPY, path, ERROR_ALREADY_EXISTS, nullptr, more);
                continue;
            }
            const size_t first = relative.find(L'\\');
            target = known->second + (first == std::wstring::npos ? L"" : relative.substr(first));
        }
        const std::wstring destinationPath = m_destinationFolder + target;

        // Nothing inside a folder whose copy could not be made can arrive: it stays where it is
        // (the folder's failure was reported once).
        if (!open.empty() && notMade[open.back().first]) {
            m_states[i] = static_cast<uint8_t>(EntryState::Kept);
            if (IsFolderEntry(item)) {
                notMade[i] = true;
                open.emplace_back(i, path);
            }
            continue;
        }
        if (IsFolderEntry(item)) {
            if (m_destination && m_operation != CMD_DELETE) {
                uint32_t made = m_destination->CreateFolder(m_destinationItem, target.c_str());
                if (made == kErrExists || made == ERROR_ALREADY_EXISTS) made = 0;
                if (made) {
                    CountFailed(made);
                    m_states[i] = static_cast<uint8_t>(EntryState::Kept);
                    keepOpenFolders();
                    notMade[i] = true;
                    open.emplace_back(i, path);
                    ReportItem(IDS_MKDIR_FAILED, path, made, m_destination.Get(), more);
                    Callback(item, path, destinationPath, made);
                    continue;
                }
                Notify(SHCNE_UPDATEDIR, destinationPath.c_str(), nullptr, m_destinationItem->kind);
            }
            m_states[i] = static_cast<uint8_t>(EntryState::Open);
            open.emplace_back(i, path);
            if (!Callback(item, path, destinationPath, 0)) break;
            continue;
        }

        uint32_t itemResult;
        if (m_operation == CMD_DELETE) {
            if (!ConfirmDelete(item, false)) {
                itemResult = kSkippedItem;
            } else {
                itemResult = DeleteFile(item);
                if (itemResult && itemResult != kSkippedItem && itemResult != kErrCancelled)
                    ReportItem(IDS_CANNOT_DELETE_FILE, path, itemResult, m_source.Get(), more);
                if (!itemResult) Notify(SHCNE_DELETE, path.c_str(), nullptr, item->kind);
            }
            Progress(path.c_str(), nullptr, 1);
        } else if (m_destination || m_destinationStream) {
            itemResult = TransferFile(i, item, target);
        } else {
            itemResult = kErrNotSupported;
        }

        if (itemResult == 0) {
            CountDone();
            m_states[i] = static_cast<uint8_t>(EntryState::Transferred);
            if ((m_flags & SOF_MOVE_EACH) && m_operation != CMD_DELETE && !m_confirm.cancelled) {
                const uint32_t removed = RemoveSource(item, false);
                if (removed) {
                    CountFailed(removed);
                    m_states[i] = static_cast<uint8_t>(EntryState::Kept);
                    keepOpenFolders();
                    ReportItem(IDS_CANNOT_DELETE_FILE, path, removed, m_source.Get(), more);
                }
            }
        } else {
            if (itemResult == kSkippedItem) {
                if (!m_confirm.cancelled) CountSkipped();
            } else {
                CountFailed(itemResult);
            }
            m_states[i] = static_cast<uint8_t>(EntryState::Kept);
            keepOpenFolders();
        }
        if (!Callback(item, path, destinationPath, itemResult == kSkippedItem ? 0 : itemResult)) break;
    }
    // The folders still open, the innermost first.
    while (!open.empty()) {
        const auto folder = open.back();
        open.pop_back();
        leaveFolder(folder.first, folder.second, false);
    }

    // The batches close with the run's result; a destination that could not keep what it was given
    // (an archive that could not be written) answers with an error, and then no source may go. A
    // committing destination's answer is its commit's own outcome, never compared with the run's
    // code: its commit may fail with the very code an item failed with (a full disk).
    if (m_destinationBatch) {
        m_destinationBatch = false;
        const uint32_t passed = Result(result);
        const uint32_t answered = m_destination->EndTransfer(passed);
        if (answered && (m_destinationCommits || answered != passed)) {
            result = answered;
            if (m_sourceBatch) {
                m_sourceBatch = false;
                m_source->EndTransfer(answered);
            }
            return result;
        }
    }
    if ((m_flags & SOF_MOVE_AFTER) && !m_confirm.cancelled && !result) RemoveMoveAfter();
    if (m_sourceBatch) {
        m_sourceBatch = false;
        const uint32_t passed = Result(result);
        const uint32_t answered = m_source->EndTransfer(passed);
        if (answered && answered != passed) result = answered;
    }
    return result;
}

void EngineRun::RemoveMoveAfter() {
    // Only what arrived goes, the contents before their folders; a folder with anything kept stays.
    PidlVector* vector = VectorOf(m_work.Get());
    std::vector<std::wstring> kept;
    for (size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i] == static_cast<uint8_t>(EntryState::Kept) ||
            m_states[i] == static_cast<uint8_t>(EntryState::Pending))
            kept.push_back(FullPath(vector->items[i]));
    for (size_t i = m_states.size(); i-- > 0 && !m_confirm.cancelled;) {
        const auto state = static_cast<EntryState>(m_states[i]);
        if (state != EntryState::Transferred && state != EntryState::Open) continue;
        PIDL item = vector->items[i];
        const std::wstring path = FullPath(item);
        const bool folder = IsFolderEntry(item);
        if (folder) {
            bool holdsKept = false;
            for (const auto& stays : kept)
                if (stays.size() > path.size() && IsSameOrInside(stays, path)) holdsKept = true;
            if (holdsKept) continue;
        }
        const uint32_t removed = RemoveSource(item, folder);
        if (removed) {
            CountFailed(removed);
            kept.push_back(path);
            continue;
        }
    }
}

uint32_t EngineRun::RemoveSource(PIDL item, bool folder) {
    const std::wstring path = FullPath(item);
    const uint32_t removed = m_source->Delete(item, nullptr);
    if (!removed)
        Notify(folder || (item->attributes & kItemArchive) ? SHCNE_RMDIR : SHCNE_DELETE, path.c_str(),
               nullptr, item->kind);
    return removed;
}

// ---- One file -----------------------------------------------------------------------------------------

bool EngineRun::ConfirmOverwrite(const std::wstring& target, CeFindData* existing, const CeFindData& source) {
    if (!(m_flags & SOF_OVERWRITE_SILENTLY)) {
        uint32_t request = CF_OVERWRITE;
        if (existing->attributes & kAttrReadOnly) request |= CF_READONLY;
        // A smaller file of the same name under a download from a server is a partial download.
        if (TypeOf(m_destinationItem) == kKindFileSystem && TypeOf(m_selection.front()) == kKindFtp &&
            SizeOf(*existing) < SizeOf(source))
            request = CF_OVERWRITE | CF_RESUME;
        const std::wstring sourcePath = m_sourcePathOfCurrent;
        if (!ConfirmOperation(m_owner, m_confirm, request, target.c_str(), sourcePath.c_str(), existing,
                              &source))
            return false;
    }
    // The namespace replaces the old file only once the new one is complete.
    *existing = source;
    existing->attributes |= kConfirmOverwrite;
    return true;
}

uint32_t EngineRun::TransferFile(size_t index, PIDL item, const std::wstring& relative) {
    PidlVector* vector = VectorOf(m_work.Get());
    const bool more = index + 1 < static_cast<size_t>(vector->count) || m_selection.size() > 1;
    const std::wstring sourcePath = FullPath(item);
    const std::wstring destinationPath = m_destinationFolder + relative;
    m_sourcePathOfCurrent = sourcePath;
    CeFindData data{};
    ShellStream* source = nullptr;
    uint32_t error = m_source->OpenRead(item, &data, &source);
    if (error == kErrCancelled) {
        m_confirm.cancelled = true;
        return error;
    }
    if (error) {
        ReportItem(IDS_PATH_NOT_FOUND, sourcePath, error, m_source.Get(), more);
        return error;
    }
    const uint64_t size = SizeOf(data);
    ShellStream* target = m_destinationStream;
    if (!m_destinationStream) {
        CeFindData write = data;
        write.attributes &= ~(kAttrInRom | kAttrRomModule);
        error = m_destination->OpenWrite(m_destinationItem, relative.c_str(), &write, &target);
        if (error == kErrExists) {
            if (!ConfirmOverwrite(destinationPath, &write, data)) {
                m_source->CloseStream(&source, kCloseAbort);
                // A skipped file counts on the bars as if it was done.
                if (m_progress) AdvanceBars(size, true);
                Pump();
                return m_confirm.cancelled ? kErrCancelled : kSkippedItem;
            }
            error = m_destination->OpenWrite(m_destinationItem, relative.c_str(), &write, &target);
        }
        if (error) {
            m_source->CloseStream(&source, kCloseAbort);
            if (error == kErrCancelled) {
                m_confirm.cancelled = true;
                return error;
            }
            ReportItem((m_flags & SOF_MOVE_EACH) ? IDS_CANNOT_MOVE : IDS_CANNOT_COPY, sourcePath, error,
                       m_destination.Get(), more);
            return error;
        }
    }
    if (m_progress) {
        m_progress->SetText(PRM_SETSOURCE, sourcePath.c_str());
        if (!(m_flags & SOF_NO_TARGET_TEXT)) m_progress->SetText(PRM_SETTARGET, destinationPath.c_str());
        m_fileBarTracks = false;
        if (m_dual) {
            if (size <= 4ull * m_bufferSize) {
                m_progress->Send(PRM_SETFILERANGE, 100, 100);
            } else {
                m_progress->Send(PRM_SETFILERANGE, 0, static_cast<LPARAM>(size));
                m_fileBarTracks = true;
            }
        }
    }
    ShellFolder* blamed = nullptr;
    error = Pump() ? CopyBytes(source, target, data, &blamed) : kErrCancelled;
    if (!m_destinationStream) {
        if (!error) {
            error = m_destination->FinishWrite(&target, &data);
            blamed = m_destination.Get();
        }
        // The namespace leaves no partial file and the old target as it was: nothing to delete here.
        if (target) m_destination->CloseStream(&target, kCloseAbort);
    }
    m_source->CloseStream(&source, error ? kCloseAbort
                                         : ((m_flags & SOF_CLOSE_MODE3) ? kCloseCommitKeep : kCloseCommit));
    if (error == kErrCancelled) {
        m_confirm.cancelled = true;
        return error;
    }
    if (error) {
        ReportItem((m_flags & SOF_MOVE_EACH) ? IDS_CANNOT_MOVE : IDS_CANNOT_COPY, sourcePath, error, blamed,
                   more);
        return error;
    }
    const bool archive = (item->attributes & kItemArchive) != 0;
    Notify(archive ? SHCNE_UPDATEDIR : SHCNE_UPDATEITEM, destinationPath.c_str(), nullptr,
           m_destinationItem ? m_destinationItem->kind : kKindFileSystem);
    if (m_flags & SOF_NOTIFY_TRANSFER)
        Notify((m_flags & SOF_MOVE_EACH) || m_operation == CMD_MOVE ? NOTIFY_MOVED : NOTIFY_COPIED,
               sourcePath.c_str(), destinationPath.c_str(), item->kind);
    return 0;
}

uint32_t EngineRun::CopyBytes(ShellStream* source, ShellStream* target, const CeFindData& data,
                              ShellFolder** blamed) {
    const uint64_t size = SizeOf(data);
    const uint64_t batch = 4ull * m_bufferSize;
    uint64_t copied = 0, unshown = 0;
    if (!m_buffer) return kErrOutOfMemory;
    for (;;) {
        const uint32_t read = source->Read(m_buffer.get(), m_bufferSize);
        if (read == 0) {
            if (copied < size) {
                *blamed = m_source.Get();
                const uint32_t code = source->GetLastError();
                return code ? code : kErrReadFault;
            }
            break;
        }
        const uint32_t written = target->Write(m_buffer.get(), read);
        if (written != read) {
            *blamed = m_destination.Get();
            const uint32_t code = target->GetLastError();
            return code ? code : kErrWriteFault;
        }
        copied += read;
        unshown += read;
        if (m_progress) {
            m_progress->Send(PRM_ADDBYTES, read, 0);
            if (unshown > batch || copied >= size) {
                AdvanceBars(unshown, true);
                unshown = 0;
                if (m_confirm.cancelled) return kErrCancelled;
            }
        }
    }
    if (unshown && m_progress) AdvanceBars(unshown, true);
    if (copied != size) {
        *blamed = m_source.Get();
        return kErrEndOfFile;
    }
    return 0;
}

// ---- Deletes ------------------------------------------------------------------------------------------

bool EngineRun::ConfirmDelete(PIDL item, bool nonEmptyFolder) {
    if (TypeOf(item) != kKindFileSystem) {
        m_recycleDisabled = 1;
    } else if (m_recycleDisabled < 0) {
        const RecycleSettings settings = LoadRecycleSettings();
        m_recycleDisabled = settings.disabled ? 1 : 0;
        m_recyclePercentage = settings.percentage;
    }
    uint32_t base = CF_DELETE;
    if (m_recycleDisabled == 1 || (item->attributes & kItemInRecycleBin)) base |= CF_NO_RECYCLE_CHOICE;
    const std::wstring path = FullPath(item);
    auto ask = [&](uint32_t flags) {
        return ConfirmOperation(m_owner, m_confirm, flags, path.c_str(), nullptr, nullptr, nullptr) != 0;
    };
    bool asked = false;
    if (item->attributes & kAttrInRom) {
        if (!ask(base | CF_ROM)) return false;
        asked = true;
    }
    if (item->attributes & kAttrReadOnly) {
        if (!ask(base | CF_READONLY)) return false;
        asked = true;
    }
    if (nonEmptyFolder) {
        if (!ask(base | CF_NONEMPTY)) return false;
        // The folder's files are not asked about one by one.
        m_confirm.acceptedForAll |= base;
        return true;
    }
    return asked || ask(base);
}

uint32_t EngineRun::DeleteFile(PIDL item) {
    const bool recycle = m_recycleDisabled != 1 && !m_confirm.permanentDelete &&
                         TypeOf(item) == kKindFileSystem && !(item->attributes & kItemInRecycleBin);
    if (!recycle) return m_source->Delete(item, nullptr);
    const std::wstring path = FullPath(item);
    // An archive a view holds open is closed first; one that cannot be closed stays.
    if (!TheArchiveProxy()->ReleaseBeforeChange(item, path.c_str())) return ERROR_SHARING_VIOLATION;
    // A file goes to the bin with its attributes, the read-only bit too, so that it comes back as it
    // was.
    uint32_t result = MoveToRecycleBin(path.c_str(), m_recyclePercentage);
    if (result != kNotRecyclable) return result;
    // It would be gone for good: the user says so first.
    const uint32_t request = CF_DELETE | CF_NO_RECYCLE_CHOICE | CF_NOT_RECYCLABLE;
    if (!ConfirmOperation(m_owner, m_confirm, request, path.c_str(), nullptr, nullptr, nullptr))
        return m_confirm.cancelled ? kErrCancelled : kSkippedItem;
    const DWORD attributes = platform::DevGetAttributes(path.c_str());
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & kAttrReadOnly);
    if (readOnly) platform::DevSetAttributes(path.c_str(), attributes & ~kAttrReadOnly);
    result = m_source->Delete(item, nullptr);
    if (result && readOnly) platform::DevSetAttributes(path.c_str(), attributes);
    return result;
}

// ---- The rename on one volume -----------------------------------------------------------------------

EngineRun::RenameOutcome EngineRun::RenameItem(PIDL item, const std::wstring& source,
                                               const std::wstring& target) {
    if (!TheArchiveProxy()->ReleaseBeforeChange(item, source.c_str())) return RenameOutcome::NotHere;
    if (platform::DevMoveFile(source.c_str(), target.c_str())) return RenameOutcome::Renamed;
    WIN32_FILE_ATTRIBUTE_DATA existing;
    if (IsFolderEntry(item) || !platform::DevGetAttributesEx(target.c_str(), &existing))
        return RenameOutcome::NotHere;
    if (existing.dwFileAttributes & (kAttrDirectory | kAttrInRom | kAttrRomModule))
        return RenameOutcome::NotHere;
    WIN32_FILE_ATTRIBUTE_DATA from;
    if (!platform::DevGetAttributesEx(source.c_str(), &from)) return RenameOutcome::NotHere;
    CeFindData existingData{}, sourceData{};
    for (auto [in, out] : {std::pair{&existing, &existingData}, std::pair{&from, &sourceData}}) {
        out->attributes = in->dwFileAttributes;
        out->creationTime = in->ftCreationTime;
        out->lastAccessTime = in->ftLastAccessTime;
        out->lastWriteTime = in->ftLastWriteTime;
        out->sizeHigh = in->nFileSizeHigh;
        out->sizeLow = in->nFileSizeLow;
    }
    m_sourcePathOfCurrent = source;
    CeFindData agreed = existingData;
    if (!ConfirmOverwrite(target, &agreed, sourceData)) return RenameOutcome::Skipped;
    // The old file is replaced in one step; a read-only one gets its attribute back if that fails.
    const bool readOnly = (existing.dwFileAttributes & kAttrReadOnly) != 0;
    if (readOnly) platform::DevSetAttributes(target.c_str(), existing.dwFileAttributes & ~kAttrReadOnly);
    if (platform::DevMoveFileEx(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        return RenameOutcome::Renamed;
    const uint32_t error = GetLastError() ? GetLastError() : kErrWriteFault;
    if (readOnly) platform::DevSetAttributes(target.c_str(), existing.dwFileAttributes);
    CountFailed(error);
    ReportItem(IDS_CANNOT_MOVE, source, error, m_source.Get(), m_selection.size() > 1);
    return RenameOutcome::Failed;
}

} // namespace shell
