// One run of the file operation engine (VShellStreamOpp): the request, the endpoints, the work list,
// the buffer, the progress window, the confirmations and the bookkeeping of what was done, skipped
// or failed. A run lives on the caller's thread from the request to its result.
#pragma once

#include "ConfirmLogic.h"
#include "engine/RunServices.h"
#include "handles/Ref.h"
#include "recycle/RecycleBin.h"
#include "vshell/Operations.h"
#include "vshell/Progress.h"

#include <memory>
#include <string>
#include <vector>

namespace shell {

class EncryptionBinding;

class EngineRun final : public RunServices {
  public:
    explicit EngineRun(const StreamOppRequest& request);
    ~EngineRun();
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

    // The whole run; the result of VShellStreamOpp.
    uint32_t Run();

    // RunServices
    HWND Owner() override { return m_owner; }
    uint32_t Operation() override { return m_operation; }
    DynPidlArray* WorkList() override { return m_work.Get(); }
    bool Cancelled() override { return m_confirm.cancelled; }
    void Cancel() override { m_confirm.cancelled = true; }
    bool Progress(const wchar_t* source, const wchar_t* destination, uint64_t advance) override;
    bool ConfirmReplace(const wchar_t* target, const CeFindData& existing, const CeFindData* source) override;
    bool ReportFailure(UINT messageId, const wchar_t* path, uint32_t code, const wchar_t* detail) override;
    void Notify(uint32_t event, const wchar_t* first, const wchar_t* second, uint16_t kind) override;
    void CountDone() override { ++m_done; }
    void CountSkipped() override { ++m_skipped; }
    void CountFailed(uint32_t code) override;

  private:
    // The steps of a run, in their order.
    uint32_t Prepare();
    uint32_t CheckSelection();
    uint32_t RenameOnOneVolume();
    uint32_t BindEndpoints();
    uint32_t CollectWorkList();
    uint32_t CollectDeletions();
    void AllocateBuffer();
    void StartProgress();
    uint32_t Dispatch();
    void End();

    // The main loop and its pieces (TransferLoop.cpp).
    uint32_t MainLoop();
    uint32_t TransferFile(size_t index, PIDL item, const std::wstring& relative);
    uint32_t CopyBytes(ShellStream* source, ShellStream* target, const CeFindData& data,
                       ShellFolder** blamed);
    // Existing target: asks; true with `data` marked as a confirmed overwrite to go ahead.
    bool ConfirmOverwrite(const std::wstring& target, CeFindData* existing, const CeFindData& source);
    // Deletes a file of a delete run (after its question): recycle bin or for good.
    uint32_t DeleteFile(PIDL item);
    // The delete question for an item: true to delete it.
    bool ConfirmDelete(PIDL item, bool nonEmptyFolder);
    uint32_t RemoveSource(PIDL item, bool folder);
    void RemoveMoveAfter();
    enum class RenameOutcome { Renamed, NotHere, Skipped, Failed };
    // One item of the rename on one volume: renamed, left for the copy (what a rename cannot do),
    // skipped by the user, or failed (reported).
    RenameOutcome RenameItem(PIDL item, const std::wstring& source, const std::wstring& target);

    // Paths and names.
    std::wstring FullPath(PIDL item) const;
    std::wstring NameOf(PIDL item) const;
    // The relative path of a work-list item from the selected item it belongs to; false when it
    // belongs to none.
    bool RelativePath(PIDL item, std::wstring* relative) const;
    std::wstring CopyPrefixFor(PIDL selected);

    // Error texts: the endpoint's own, else the system's.
    std::wstring ErrorText(ShellFolder* endpoint, uint32_t code) const;
    bool ReportItem(UINT messageId, const std::wstring& path, uint32_t code, ShellFolder* endpoint,
                    bool more);
    bool Callback(PIDL item, const std::wstring& source, const std::wstring& destination, uint32_t result);
    // Pumps the progress window; false when the user cancelled.
    bool Pump();
    void AdvanceBars(uint64_t bytes, bool fileBar);
    uint32_t Result(uint32_t phaseResult) const;

    // The request.
    uint32_t m_operation;
    uint32_t m_flags;
    HWND m_owner;
    std::vector<PIDL> m_selection;
    PIDL m_destinationItem = nullptr;
    StreamOppCallback m_callback = nullptr;
    UINT_PTR m_context = 0;

    // Endpoints: the source's, the destination's (or the caller's), a destination stream.
    platform::Ref<ShellFolder> m_source;
    platform::Ref<ShellFolder> m_destination;
    ShellStream* m_destinationStream = nullptr;
    bool m_sourceBatch = false;
    bool m_destinationBatch = false;
    // The destination keeps what it was given only when its batch is committed at EndTransfer (an
    // archive): its answer is then the commit's own outcome, 0 when everything that arrived is kept.
    bool m_destinationCommits = false;

    std::wstring m_destinationFolder; // the destination folder's path with a trailing "\"
    platform::Ref<DynPidlArray> m_work;
    uint32_t m_fileCount = 0;
    uint64_t m_totalBytes = 0;
    std::unique_ptr<char[]> m_buffer;
    uint32_t m_bufferSize = 0x8000;

    ConfirmRun m_confirm;
    int m_recycleDisabled = -1; // -1 not loaded yet
    uint32_t m_recyclePercentage = 10;

    StdProgressInterface* m_progress = nullptr;
    bool m_dual = false;
    bool m_fileBarTracks = false;
    uint64_t m_pendingBar = 0; // bytes not yet shown on the bars
    class KeepAwake* m_keepAwake = nullptr;

    std::unique_ptr<EncryptionBinding> m_encryption;
    std::vector<std::pair<PIDL, std::wstring>> m_prefixes; // the copy's new name per selected item

    // The walk: the selected items' paths and the bases their entries' relative paths start after,
    // the selected item of the current entry, and what became of each entry.
    std::vector<std::wstring> m_selectionPaths;
    std::vector<std::wstring> m_bases;
    mutable size_t m_currentSelected = 0;
    std::vector<uint8_t> m_states;
    std::wstring m_sourcePathOfCurrent;

    // The result's bookkeeping.
    uint32_t m_done = 0;
    uint32_t m_skipped = 0;
    uint32_t m_firstFailure = 0;
};

} // namespace shell
