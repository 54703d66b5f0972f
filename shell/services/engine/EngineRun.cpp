// A run of the file operation engine from the request to the dispatch and its end: checks, the
// rename on one volume, the endpoints, the work list, the buffer and the progress window.
#include "engine/EngineRun.h"
#include "Confirmation.h"
#include "ErrorBox.h"
#include "FileSystemHandler.h"
#include "Language.h"
#include "MessagePump.h"
#include "PidlArray.h"
#include "ShellResources.h"
#include "crypt/Encryption.h"
#include "engine/KeepAwake.h"
#include "engine/Volumes.h"
#include "vshell/Exports.h"

#include <new>
#include <string.h>

namespace shell {
namespace {

constexpr uint32_t kAttrIsArchive = kItemArchive; // bit 31: an archive the archive module handles
// Together with kKindFileSystem, this forms the kind that BindEndpoints compares against when it
// chooses the file system handler as the destination of a duplicate.
constexpr uint16_t kKindSpecialParent = 0x400;
// A run with fewer files than this may go without a progress window (see StartProgress); eight
// files or more always get one, unless SOF_NO_PROGRESS is set.
constexpr uint32_t kProgressFilesThreshold = 8;
// The block size handed to VShellCreateDynPidlArray for the run's work list.
constexpr uint32_t kWorkListBlock = 0x10000;

// A null item has type 0, so a run without a destination item compares its destination type as 0.
uint16_t TypeOf(PIDL item) {
    return item ? static_cast<uint16_t>(item->kind & kKindTypeMask) : 0;
}

// An HRESULT of an enumeration as a result code of the engine.
uint32_t FromEnumeration(HRESULT result) {
    // E_OUTOFMEMORY (0x8007000E) carries the Win32 facility, so it must be caught first. Otherwise
    // the next test would turn it into the plain code 14.
    if (result == E_OUTOFMEMORY) return kErrOutOfMemory;
    // A Win32 HRESULT is reduced to its code. For example, 0x80070005 becomes 5. Any other success
    // becomes 0, and any other failure becomes kErrNotSupported.
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) return HRESULT_CODE(result);
    if (result >= 0) return 0;
    return kErrNotSupported;
}

} // namespace

// The flags decide how the untyped target pointer is read: as a folder object (which gains a
// reference held by m_destination), as a stream, or otherwise as an item. The callback and its
// context are kept only when SOF_HAS_CALLBACK is set.
EngineRun::EngineRun(const StreamOppRequest& request)
    : m_operation(request.operation), m_flags(request.flags), m_owner(request.owner) {
    if (request.items) m_selection.assign(request.items, request.items + request.count);
    if (m_flags & SOF_HAS_CALLBACK) {
        m_callback = request.callback;
        m_context = request.callbackContext;
    }
    if (m_flags & SOF_TARGET_FOLDER_OBJECT)
        m_destination = platform::Ref<ShellFolder>::AddRefTo(static_cast<ShellFolder*>(request.target));
    else if (m_flags & SOF_TARGET_STREAM)
        m_destinationStream = static_cast<ShellStream*>(request.target);
    else
        m_destinationItem = static_cast<PIDL>(request.target);
    // This is false whenever there is no destination item, so stream and folder-object targets
    // never count as committing.
    m_destinationCommits = m_destinationItem && (TypeOf(m_destinationItem) == kKindArchive ||
                                                 (m_destinationItem->attributes & kAttrIsArchive));
    // Take a move to a plain folder item without SOF_MOVE_AFTER: it gains SOF_MOVE_EACH. A move
    // into an archive, to a stream or folder object, or with SOF_MOVE_AFTER from the caller ends
    // with SOF_MOVE_AFTER set and SOF_MOVE_EACH cleared.
    if (m_operation == CMD_MOVE) {
        // A move into an archive (or into what is no plain folder) removes the sources only once
        // everything arrived; a plain move removes each source as soon as its copy is complete.
        const bool plain = m_destinationItem && !m_destinationCommits;
        if (!(m_flags & SOF_MOVE_AFTER) && plain)
            m_flags |= SOF_MOVE_EACH;
        else
            m_flags = (m_flags | SOF_MOVE_AFTER) & ~SOF_MOVE_EACH;
    }
}

// End releases only what is held, so a run that returned at any step of Run still has its batches,
// window and endpoints closed here.
EngineRun::~EngineRun() {
    End();
}

void EngineRun::CountFailed(uint32_t code) {
    // Only the first real failure is kept. Cancellation and zero are ignored, and later codes
    // never replace the first.
    if (!m_firstFailure && code && code != kErrCancelled) m_firstFailure = code;
}

// The order of precedence is: cancel, then the failing phase's own code, then the first counted
// failure, then skips. For example, a run with two skips and no failures returns kErrSomeSkipped,
// while a cancelled run returns kErrCancelled even when a phase failed.
uint32_t EngineRun::Result(uint32_t phaseResult) const {
    if (m_confirm.cancelled) return kErrCancelled;
    if (phaseResult) return phaseResult;
    if (m_firstFailure) return m_firstFailure;
    return m_skipped ? kErrSomeSkipped : 0;
}

uint32_t EngineRun::Run() {
    // Failures go to the owner first: a host without a screen answers them itself.
    ErrorReportOwner reports(m_owner);
    // This is taken from the selection as requested, before Prepare drops or renames items, and it
    // is set before any question can be asked.
    m_confirm.multiple = m_selection.size() > 1;
    uint32_t result = Prepare();
    // Prepare can empty the selection: every move was already in place, or everything was renamed.
    // The run then ends with only its bookkeeping as the result.
    if (result || m_selection.empty()) return Result(result);
    // The steps below depend on each other in this order. The work list needs m_source, the buffer
    // reads both endpoints' sizes, and the progress window reads the counts and the buffer size.
    if ((result = BindEndpoints()) != 0) return Result(result);
    if ((result = CollectWorkList()) != 0) return Result(result);
    AllocateBuffer();
    StartProgress();
    return Result(Dispatch());
}

// ---- Preparation ----------------------------------------------------------------------------------

std::wstring EngineRun::FullPath(PIDL item) const {
    // The result is empty when the item or its handler is missing or the handler writes nothing.
    wchar_t path[2048] = L"";
    if (item && item->handler) item->handler->GetDisplayName(item, kShowFullPath, path, 2048);
    return path;
}

std::wstring EngineRun::NameOf(PIDL item) const {
    wchar_t name[MAX_PATH] = L"";
    if (item && item->handler) item->handler->GetDisplayName(item, kShowFileName, name, MAX_PATH);
    return name;
}

// Each item must have a handler before anything else runs, since FullPath, NameOf and
// BindEndpoints call through it.
uint32_t EngineRun::Prepare() {
    if (m_selection.empty()) return kErrInvalidParameter;
    for (PIDL item : m_selection)
        if (!item || !item->handler) return kErrInvalidParameter;
    if (m_destinationItem) {
        m_destinationFolder = FullPath(m_destinationItem);
        // For example, "\Storage" becomes "\Storage\", and an empty path becomes "\". Names can
        // then be appended directly.
        if (m_destinationFolder.empty() || m_destinationFolder.back() != L'\\') m_destinationFolder += L'\\';
    }
    if (m_operation != CMD_COPY && m_operation != CMD_MOVE) return 0;
    if (!m_destinationItem) return 0;
    // The checks come before anything moves: a folder is never renamed into itself.
    if (const uint32_t refused = CheckSelection()) return refused;
    if (m_selection.empty()) return 0;
    // Only the first item's type is tested here. RenameItem answers NotHere for whatever a rename
    // cannot take, and that item goes on to the copy.
    if (m_operation == CMD_MOVE && TypeOf(m_destinationItem) == kKindFileSystem &&
        TypeOf(m_selection.front()) == kKindFileSystem)
        return RenameOnOneVolume();
    return 0;
}

// Items of another type than the destination skip the path checks. They are kept, and they stop
// the selection from counting as all in the destination.
uint32_t EngineRun::CheckSelection() {
    const uint16_t destinationType = TypeOf(m_destinationItem);
    std::vector<PIDL> remaining;
    bool allInDestination = true;
    for (size_t i = 0; i < m_selection.size(); ++i) {
        PIDL item = m_selection[i];
        if (TypeOf(item) != destinationType) {
            allInDestination = false;
            remaining.push_back(item);
            continue;
        }
        const std::wstring path = FullPath(item);
        const SelectionPlace place = PlaceOf(path, m_destinationFolder);
        // For example, copying or moving "\A" to "\A\B\" refuses the whole run before anything is
        // touched.
        if (place == SelectionPlace::ContainsDestination) {
            ReportOperationError(IDS_TARGET_INSIDE_SOURCE, nullptr, nullptr, kNoErrorDetail, false);
            return kErrInvalidParameter;
        }
        if (place == SelectionPlace::InDestination) {
            // Moving an item to where it is changes nothing.
            if (m_operation == CMD_MOVE) continue;
        } else {
            allInDestination = false;
        }
        remaining.push_back(item);
    }
    // A copy is turned into a duplicate only when every item lies in the destination and the first
    // is a file system item. For example, copying "\Docs\a.txt" to "\Docs\" becomes CMD_DUPLICATE,
    // while adding "\Other\b.txt" to the selection makes the run fail with the same-name error.
    if (m_operation == CMD_COPY && !remaining.empty()) {
        const bool anyInDestination = [&] {
            for (PIDL item : remaining)
                if (TypeOf(item) == destinationType &&
                    PlaceOf(FullPath(item), m_destinationFolder) == SelectionPlace::InDestination)
                    return true;
            return false;
        }();
        if (anyInDestination) {
            // Copies into the folder the items lie in are copies beside them, under new names.
            if (allInDestination && TypeOf(remaining.front()) == kKindFileSystem) {
                m_operation = CMD_DUPLICATE;
            } else {
                ReportOperationError(IDS_SAME_NAME, nullptr, nullptr, kNoErrorDetail, false);
                return kErrInvalidParameter;
            }
        }
    }
    // From here on the selection holds only what is left to do, in its original order.
    m_selection.swap(remaining);
    return 0;
}

uint32_t EngineRun::RenameOnOneVolume() {
    const std::wstring firstPath = FullPath(m_selection.front());
    // When the first item lies on another volume, nothing is renamed and the whole selection goes
    // on to the copy.
    if (!OnSameVolume(firstPath, m_destinationFolder)) return 0;
    // The earlier cursor is put back after the loop.
    HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    std::vector<PIDL> left;
    bool renamed = false;
    bool stopped = false;
    for (PIDL item : m_selection) {
        // After a NotHere or a cancel, the remaining items are carried on unchanged, so their
        // order and the later copy stay intact.
        if (stopped || m_confirm.cancelled) {
            left.push_back(item);
            continue;
        }
        const std::wstring source = FullPath(item);
        const std::wstring target = m_destinationFolder + NameOf(item);
        const RenameOutcome outcome = RenameItem(item, source, target);
        if (outcome == RenameOutcome::NotHere) {
            // What a rename cannot do (another volume's folder, a folder of the same name) is copied.
            stopped = true;
            left.push_back(item);
            continue;
        }
        if (outcome == RenameOutcome::Skipped) {
            CountSkipped();
            continue;
        }
        // A failure was already reported by RenameItem. The item is neither carried on nor counted
        // as done here.
        if (outcome == RenameOutcome::Failed) continue;
        renamed = true;
        CountDone();
        // The transfer notice is sent only on request. The removal notice for the old path is
        // always attempted, subject to Notify's own owner and flag checks.
        if (m_flags & SOF_NOTIFY_TRANSFER) Notify(NOTIFY_MOVED, source.c_str(), target.c_str(), item->kind);
        const bool folder = IsFolderItem(item) || (item->attributes & kAttrIsArchive);
        Notify(folder ? SHCNE_RMDIR : SHCNE_DELETE, source.c_str(), nullptr, item->kind);
        // A stop from the callback cancels the run and leaves the loop, so the later items are
        // neither renamed nor carried on.
        if (!Callback(item, source, target, 0)) break;
    }
    SetCursor(cursor);
    // A single directory update covers every rename.
    if (renamed) Notify(SHCNE_UPDATEDIR, m_destinationFolder.c_str(), nullptr, m_destinationItem->kind);
    // Run continues with just these items. When none are left, it returns before binding
    // endpoints.
    m_selection.swap(left);
    return 0;
}

// ---- Endpoints and the work list --------------------------------------------------------------------

uint32_t EngineRun::BindEndpoints() {
    PIDL first = m_selection.front();
    // The first item's handler makes the source endpoint for the whole selection.
    ItemHandler* handler = first->handler;
    // An archive file is moved and deleted as a file; only extraction looks inside.
    if ((first->attributes & kAttrIsArchive) && m_operation != CMD_EXTRACT_TO)
        handler = TheFileSystemHandler();
    const HRESULT made = handler->CreateFolder(m_owner, m_source.Put());
    // This also fails when CreateFolder reports success but yields no folder.
    if (made < 0 || !m_source) return made == E_OUTOFMEMORY ? kErrOutOfMemory : kErrNotSupported;
    // A folder-object target was bound in the constructor. The per-operation flags below are then
    // not applied.
    if (m_flags & SOF_TARGET_FOLDER_OBJECT) return 0;
    switch (m_operation) {
    case CMD_DELETE:
        // Deletes need no buffer and count files rather than bytes on a single bar. Each source is
        // removed on its own.
        m_flags |= SOF_NO_BUFFER | SOF_MOVE_EACH | SOF_COUNT_PROGRESS | SOF_NO_TARGET_TEXT | SOF_SINGLE_BAR;
        return 0;
    case CMD_RESTORE:
        m_flags |= SOF_NO_BUFFER | SOF_COUNT_PROGRESS | SOF_NO_TARGET_TEXT | SOF_SINGLE_BAR;
        return 0;
    case CMD_ENCRYPT:
    case CMD_DECRYPT:
        return BindEncryption(m_owner, m_operation == CMD_ENCRYPT, &m_encryption);
    case CMD_SEND_OBEX:
    case CMD_SEND_BLUETOOTH:
        return kErrNotSupported; // no beaming transport on this platform
    default:
        break;
    }
    // Without a destination item, only a stream target can go on.
    if (!m_destinationItem) return m_destinationStream ? 0 : kErrNotSupported;
    ItemHandler* destination = m_destinationItem->handler;
    if (m_operation == CMD_DUPLICATE &&
        ((m_destinationItem->attributes & kAttrIsArchive) ||
         (m_destinationItem->kind & kKindExactMask & 0xFF0) == (kKindFileSystem | kKindSpecialParent)))
        destination = TheFileSystemHandler();
    // The destination endpoint comes from the destination item's handler, or from the file system
    // handler chosen above.
    const HRESULT bound = destination->CreateFolder(m_owner, m_destination.Put());
    if (bound < 0 || !m_destination) return bound == E_OUTOFMEMORY ? kErrOutOfMemory : kErrNotSupported;
    return 0;
}

uint32_t EngineRun::CollectWorkList() {
    // m_work takes ownership of the array. The enumeration fills it directly.
    DynPidlArray* array = VShellCreateDynPidlArray(kWorkListBlock, nullptr);
    if (!array) return kErrOutOfMemory;
    m_work.Reset(array);
    HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    uint32_t result = 0;
    if (m_operation == CMD_DELETE) {
        result = CollectDeletions();
    } else {
        // The enumeration fills the work list from the selection, and CountItems then yields the
        // file count and byte total that the progress window sizes itself by.
        constexpr uint32_t kExpandEverything = kEnumNoFilter | kEnumRecursiveCount | 0x800000;
        HRESULT begun = m_source->BeginEnum(kExpandEverything, static_cast<uint32_t>(m_selection.size()),
                                            m_selection.data(), array, nullptr, nullptr);
        if (begun >= 0) begun = m_source->CountItems(&m_fileCount, &m_totalBytes);
        // EndEnum is called whether or not BeginEnum succeeded.
        m_source->EndEnum();
        result = FromEnumeration(begun);
    }
    SetCursor(cursor);
    return result;
}

// Folders are asked about here, before any file is touched, and are expanded into the work list
// only when confirmed. Files are copied in as they are and asked about in the main loop.
uint32_t EngineRun::CollectDeletions() {
    DynPidlArray* array = m_work.Get();
    for (PIDL item : m_selection) {
        if (m_confirm.cancelled) break;
        if (IsFolderItem(item) && !(item->attributes & kAttrIsArchive)) {
            bool nonEmpty = false;
            // The emptiness check is made only while at least one of the two answers has not been
            // accepted for all. Otherwise nonEmpty stays false.
            if ((CF_DELETE | CF_NONEMPTY) & ~m_confirm.acceptedForAll) {
                platform::Ref<DynPidlArray> scratch(VShellCreateDynPidlArray(kDefaultPoolBlock, nullptr));
                if (!scratch) return kErrOutOfMemory;
                if (m_source->BeginEnum(kEnumNoFilter, 1, &item, scratch.Get(), nullptr, nullptr) >= 0) {
                    PIDL child = nullptr;
                    nonEmpty = m_source->Next(&child) >= 0 && child;
                }
                m_source->EndEnum();
            }
            if (!ConfirmDelete(item, nonEmpty)) {
                // A declined folder counts as skipped, unless the answer was a cancel.
                if (!m_confirm.cancelled) CountSkipped();
                continue;
            }
            uint32_t files = 0;
            uint64_t bytes = 0;
            HRESULT begun =
                m_source->BeginEnum(kEnumNoFilter | kEnumRecursiveCount, 1, &item, array, nullptr, nullptr);
            if (begun >= 0) begun = m_source->CountItems(&files, &bytes);
            m_source->EndEnum();
            // A failed expansion stops the whole collection with the enumeration's code.
            if (begun < 0) return FromEnumeration(begun);
            m_fileCount += files;
            m_totalBytes += bytes;
            continue;
        }
        // A file: its question comes in the main loop.
        auto* copy = static_cast<PIDL>(array->AllocItem(item->cb));
        if (!copy) return kErrOutOfMemory;
        memcpy(copy, item, item->cb);
        ++m_fileCount;
        m_totalBytes += ItemSize(item);
    }
    return 0;
}

// The smaller non-zero size of the two endpoints wins. For example, a source size of 0x10000 and a
// destination size of 0x4000 give 0x4000. With no size from either, 0x8000 is used.
void EngineRun::AllocateBuffer() {
    if (m_flags & SOF_NO_BUFFER) return;
    uint32_t size = m_source->GetBufferSize();
    if (m_destination) {
        const uint32_t other = m_destination->GetBufferSize();
        if (other && (!size || other < size)) size = other;
    }
    if (!size) size = 0x8000;
    // Each failed allocation halves the size. If even 512 bytes cannot be had, the buffer is
    // absent and its size is 0. When SOF_NO_BUFFER returns early, m_bufferSize keeps its initial
    // 0x8000.
    while (size >= 512) {
        m_buffer.reset(new (std::nothrow) char[size]);
        if (m_buffer) break;
        size /= 2;
    }
    m_bufferSize = m_buffer ? size : 0;
}

// ---- Progress ---------------------------------------------------------------------------------------

void EngineRun::StartProgress() {
    if (m_flags & SOF_NO_PROGRESS) return;
    const bool slowSide = TypeOf(m_destinationItem) == kKindFtp || TypeOf(m_selection.front()) == kKindFtp;
    // Take 3 files of 40 KB with a 0x8000 buffer: the limit is 128 KB, so a folder-to-folder copy
    // shows no window. The same copy to or from FTP, or to a stream, gets one. Count-based runs
    // under eight files never do.
    if (m_fileCount < kProgressFilesThreshold) {
        if (m_flags & SOF_COUNT_PROGRESS) return;
        if (m_totalBytes < 4ull * (m_bufferSize ? m_bufferSize : 0x8000) && m_destinationItem && !slowSide)
            return;
    }
    const uint64_t total = (m_flags & SOF_COUNT_PROGRESS) ? m_fileCount : m_totalBytes;
    // Two or more files give two bars unless SOF_SINGLE_BAR is set, which BindEndpoints sets for
    // deletes and restores.
    const bool dual = !(m_flags & SOF_SINGLE_BAR) && ((m_flags & SOF_DUAL_BARS) || m_fileCount >= 2);
    m_dual = dual;
    // A host with a progress display of its own gets the messages instead of the window.
    if (m_owner)
        m_progress =
            reinterpret_cast<StdProgressInterface*>(SendMessageW(m_owner, WM_SHELL_GETPROGRESS, 0, 0));
    // A progress interface supplied by the host is created with the run's total. Otherwise the
    // standard window is made.
    if (m_progress)
        m_progress->Create(m_owner, static_cast<uint32_t>(total), dual);
    else
        m_progress = CreateStdProgressInterface(m_owner, static_cast<uint32_t>(total), dual);
    if (!m_progress) return;
    // The window takes a 32-bit total at its making; the range message carries all 64 bits.
    if (total > 0xFFFFFFFFull) m_progress->Send(PRM_SETRANGE, 0, static_cast<LPARAM>(total));
    // The destination captions the window first. The source is asked only if the destination
    // declines.
    const bool captioned = (m_destination && m_destination->SetupProgress(m_progress, m_operation)) ||
                           m_source->SetupProgress(m_progress, m_operation);
    if (!captioned) {
        // The defaults are the copy caption with its from/to labels. A delete shows no target
        // label.
        UINT title = IDS_CAPTION_COPY, first = IDS_LABEL_FROM, second = IDS_LABEL_TO;
        switch (m_operation) {
        case CMD_MOVE:
            title = IDS_CAPTION_MOVE;
            break;
        case CMD_DELETE:
            title = IDS_CAPTION_DELETE;
            first = IDS_LABEL_DELETE;
            second = 0;
            break;
        case CMD_ENCRYPT:
            title = IDS_CAPTION_ENCRYPT;
            second = IDS_LABEL_ENCRYPT;
            break;
        case CMD_DECRYPT:
            title = IDS_CAPTION_DECRYPT;
            second = IDS_LABEL_DECRYPT;
            break;
        case CMD_RESTORE:
            title = IDS_CAPTION_RESTORE;
            break;
        default:
            break;
        }
        wchar_t text[128];
        m_progress->SetText(PRM_SETTITLE, common::LoadStr(title, text, 128));
        m_progress->SetText(PRM_SETSOURCELABEL, common::LoadStr(first, text, 128));
        m_progress->SetText(PRM_SETTARGETLABEL, second ? common::LoadStr(second, text, 128) : nullptr);
    }
    m_progress->Pump();
    if (dual) m_progress->Send(PRM_SETFILERANGE, 100, 100);
    if (!(m_flags & SOF_COUNT_PROGRESS)) m_progress->Send(PRM_STARTTIMING, 0, 0);
    Pump();
    // KeepAwake exists only while a progress window does. End deletes it, and a failed allocation
    // simply leaves it null.
    m_keepAwake = new (std::nothrow) KeepAwake();
}

bool EngineRun::Pump() {
    // Any non-zero answer from the window's pump counts as cancel, and a cancel stays set for the
    // rest of the run.
    if (m_progress && m_progress->Pump()) m_confirm.cancelled = true;
    return !m_confirm.cancelled;
}

void EngineRun::AdvanceBars(uint64_t bytes, bool fileBar) {
    if (!m_progress) return;
    // A non-zero answer to either position message cancels the run. The file bar moves only when
    // it is asked for and m_fileBarTracks is set.
    if (m_progress->Send(PRM_SETPOS, static_cast<WPARAM>(bytes), 1)) m_confirm.cancelled = true;
    if (fileBar && m_fileBarTracks && m_progress->Send(PRM_SETFILEPOS, static_cast<WPARAM>(bytes), 1))
        m_confirm.cancelled = true;
}

// Without a window, this still reports whether the run was cancelled, so callers can stop their
// loops the same way.
bool EngineRun::Progress(const wchar_t* source, const wchar_t* destination, uint64_t advance) {
    if (m_progress) {
        if (source) m_progress->SetText(PRM_SETSOURCE, source);
        if (destination && !(m_flags & SOF_NO_TARGET_TEXT)) m_progress->SetText(PRM_SETTARGET, destination);
        if (advance) AdvanceBars(advance, false);
    }
    return Pump();
}

// ---- Dispatch and the end ---------------------------------------------------------------------------

uint32_t EngineRun::Dispatch() {
    if (m_operation == CMD_RESTORE) return RestoreItems(*this);
    // An encryption binding exists only for encrypt and decrypt runs, which BindEndpoints set up.
    if (m_encryption)
        return RunEncryption(*this, *m_encryption, m_operation == CMD_ENCRYPT, m_progress,
                             DeviceCryptPrompts());
    return MainLoop();
}

void EngineRun::End() {
    // Batches still open (the run ended early) are closed as cancelled.
    if (m_destinationBatch && m_destination) m_destination->EndTransfer(kErrCancelled);
    if (m_sourceBatch && m_source) m_source->EndTransfer(kErrCancelled);
    m_destinationBatch = m_sourceBatch = false;
    if (m_progress) {
        // Pending messages are pumped between Close and Release, so the closing window is handled
        // before its interface is released.
        m_progress->Close();
        common::PumpMessages();
        m_progress->Release();
        m_progress = nullptr;
    }
    delete m_keepAwake;
    m_keepAwake = nullptr;
    if (m_encryption) ReleaseEncryption(&m_encryption);
    m_buffer.reset();
    m_work.Reset();
    m_source.Reset();
    m_destination.Reset();
}

// ---- Reports, notifications, questions --------------------------------------------------------------

std::wstring EngineRun::ErrorText(ShellFolder* endpoint, uint32_t code) const {
    // The endpoint's own text is preferred. The system string is the fallback when there is no
    // endpoint or it has no text.
    if (endpoint)
        if (const wchar_t* text = endpoint->GetErrorText(code)) return text;
    wchar_t text[256];
    VShellGetErrorString(code, text, 256);
    return text;
}

bool EngineRun::ReportItem(UINT messageId, const std::wstring& path, uint32_t code, ShellFolder* endpoint,
                           bool more) {
    const std::wstring detail = ErrorText(endpoint, code);
    const uint32_t goOn = ReportOperationError(messageId, path.c_str(), detail.c_str(), code, more);
    // With more=false, this returns false and does not cancel. With more=true, a zero answer
    // cancels the run.
    if (!more || !goOn) {
        if (more) m_confirm.cancelled = true;
        return false;
    }
    return true;
}

bool EngineRun::ReportFailure(UINT messageId, const wchar_t* path, uint32_t code, const wchar_t* detail) {
    // A caller's detail wins over the system text. The report always offers to go on, and a zero
    // answer cancels.
    const std::wstring text = detail ? std::wstring(detail) : ErrorText(nullptr, code);
    const uint32_t goOn = ReportOperationError(messageId, path, text.c_str(), code, true);
    if (!goOn) m_confirm.cancelled = true;
    return goOn != 0;
}

void EngineRun::Notify(uint32_t event, const wchar_t* first, const wchar_t* second, uint16_t kind) {
    // Nothing is sent without an owner or when SOF_NO_NOTIFY is set.
    if (!m_owner || (m_flags & SOF_NO_NOTIFY)) return;
    ShellChangeNotify record{};
    record.length = 24;
    record.event = event;
    record.paths = 1;
    record.item1 = first;
    record.item2 = second;
    record.kind = kind;
    // SendMessageW returns only after the owner has processed the message, so the record on the
    // stack stays valid for the whole call.
    SendMessageW(m_owner, WM_SHELL_NOTIFY, 0, reinterpret_cast<LPARAM>(&record));
}

bool EngineRun::Callback(PIDL item, const std::wstring& source, const std::wstring& destination,
                         uint32_t result) {
    if (!m_callback) return true;
    // A non-zero return from the caller's callback means stop. It cancels the run, and false is
    // returned.
    if (m_callback(m_operation, item, source.c_str(), destination.c_str(), result, m_context)) {
        m_confirm.cancelled = true;
        return false;
    }
    return true;
}

bool EngineRun::ConfirmReplace(const wchar_t* target, const CeFindData& existing, const CeFindData* source) {
    // SOF_OVERWRITE_SILENTLY answers yes without a question. Otherwise a read-only existing file
    // adds CF_READONLY to the request, and a non-zero answer means go ahead.
    if (m_flags & SOF_OVERWRITE_SILENTLY) return true;
    uint32_t request = CF_OVERWRITE;
    if (existing.attributes & kAttrReadOnly) request |= CF_READONLY;
    return ConfirmOperation(m_owner, m_confirm, request, target, nullptr, &existing, source) != 0;
}

} // namespace shell
