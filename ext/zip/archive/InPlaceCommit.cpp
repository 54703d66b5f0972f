// The commit of an update that only adds entries: instead of a new archive, the new entries' bytes
// (from the update's temporary file) and a new directory are written over the old directory, and
// the file is cut to its new length. An undo record beside the archive holds the old tail until the
// new one is on the disk; a failure on the way writes the old tail back at once, and a process that
// ends on the way leaves the record for the next mount (UndoRecord.h).
#include "archive/CommitWriter.h"
#include "archive/DriverStream.h"
#include "archive/ResizableStream.h"
#include "archive/ScopeExit.h"
#include "archive/UndoRecord.h"
#include "archive/ZipArchive.h"
#include "archive/ZipRecords.h"
#include "streams/BufferSizing.h"
#include "vshell/Types.h"

#include <new>

namespace zip {
namespace {

constexpr uint32_t kShortestDescriptor = 12;

// The old archive as it was: its bytes from the start of the old directory on come from the undo
// record, since the archive's own are being overwritten.
class OldArchive final : public ByteStream {
  public:
    OldArchive(ByteStream& head, ByteStream& tail, int64_t split, int64_t tailAt)
        : m_head(head), m_tail(tail), m_split(split), m_tailAt(tailAt) {}

    int32_t Read(void* buffer, uint32_t count) override {
        int32_t got;
        if (m_position < m_split) {
            const int64_t left = m_split - m_position;
            if (count > left) count = static_cast<uint32_t>(left);
            got = m_head.Seek(m_position) == m_position ? m_head.Read(buffer, count) : -1;
        } else {
            const int64_t at = m_tailAt + (m_position - m_split);
            got = m_tail.Seek(at) == at ? m_tail.Read(buffer, count) : -1;
        }
        if (got > 0) m_position += got;
        return got;
    }
    int64_t Seek(int64_t position) override { return position < 0 ? -1 : (m_position = position); }
    int64_t Tell() override { return m_position; }
    uint32_t Write(const void*, uint32_t, Status* error) override {
        if (error) *error = kErrNotSupported;
        return 0;
    }

  private:
    ByteStream& m_head;
    ByteStream& m_tail;
    int64_t m_split;
    int64_t m_tailAt; // where the tail's bytes start in the record
    int64_t m_position = 0;
};

} // namespace

bool ZipArchive::AddsOnly() const {
    if (!m_source || m_sourceSize <= 0 || m_tempPath.empty() || m_offsetDelta != 0) return false;
    if (m_directoryStart < m_prefixLength || m_directoryStart > m_sourceSize) return false;
    size_t old = 0;
    uint64_t ids = 0;
    for (size_t i = 0; i < m_table.Size(); ++i) {
        const ZipEntry& entry = m_table.At(i);
        if (entry.state & kStateWritten) continue;
        if (entry.state & kStateRenamed) return false;
        // A folder that lost what implied it needs a record of its own: a removal happened.
        if ((entry.state & kStateSynthesized) && !m_table.HasChildren(i)) return false;
        ++old;
        ids += entry.id;
    }
    // Ids are unique: the same count and sum mean the same entries, none removed or replaced.
    return old == m_updateBaseCount && ids == m_updateBaseIds;
}

Status ZipArchive::AppendInPlace(ProgressCallback progress, void* data, bool* done) {
    *done = false;
    if (!AddsOnly()) return kOk;
    // The undo record is named after the archive; an archive without entries (the tail starts at 0)
    // has nothing in front of its tail that would tie a record to it, and is rewritten.
    const std::wstring recordPath = UndoRecordPath(m_path);
    if (recordPath.size() >= static_cast<size_t>(kMaxPath) || m_directoryStart <= 0) return kOk;
    const size_t slash = m_path.find_last_of(L"\\/");

    // The last entry must end before the old directory, which is about to be overwritten.
    const ZipEntry* last = nullptr;
    for (size_t i = 0; i < m_table.Size(); ++i) {
        const ZipEntry& entry = m_table.At(i);
        if (entry.state & (kStateWritten | kStateSynthesized)) continue;
        if (!last || entry.localOffset > last->localOffset) last = &entry;
    }
    if (last) {
        uint8_t header[local::kSize];
        if (ReadAt(*m_source, int64_t(last->localOffset), header, sizeof(header), ZIP_E_TRUNCATED) != kOk ||
            Get32(header) != local::kSignature)
            return kOk;
        uint64_t end = last->localOffset + local::kSize + Get16(header + local::kNameLength) +
                       Get16(header + local::kExtraLength) + last->packedSize;
        if (Get16(header + local::kFlags) & kFlagDescriptor) end += kShortestDescriptor;
        if (end > uint64_t(m_directoryStart)) return kOk;
    }
    uint32_t bufferSize = CopyBufferSize(FreePhysicalMemory());
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bufferSize]);
    if (!buffer) {
        bufferSize = kSmallCopyBuffer;
        buffer.reset(new (std::nothrow) uint8_t[bufferSize]);
        if (!buffer) return kOk;
    }
    if (m_output->Flush() != kOk) return kOk; // the rewrite reports it
    const int64_t newBytesEnd = m_output->Tell();
    UndoFacts facts;
    if (!ThisProcess(&facts.owner)) return kOk;
    facts.archiveName = m_path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    facts.originalLength = uint64_t(m_sourceSize);
    facts.tailStart = uint64_t(m_directoryStart);

    // The archive file is opened again for writing, with the same sharing as before. Until the
    // archive is touched, a way out goes to the rewrite with the file open for reading only again,
    // shared as before (only the handle changes: the file is the one that was read); an archive
    // that cannot be opened again ends the update.
    DetachReaders();
    m_source.reset();
    bool readOnly = false;
    const auto toRewrite = [&]() -> Status {
        readOnly = true;
        m_source.reset();
        const Status back = OpenSource();
        if (back != kOk) {
            *done = true;
            DropTemporaryFile();
            Unmount();
        }
        return back;
    };
    // The same when an exception leaves (Guarded reports it).
    ScopeExit readOnlyAgain([&] {
        if (!*done && !readOnly) toRewrite();
    });
    ByteStream* opened = nullptr;
    EntryInfo info;
    const Status reopened =
        m_parent->Open(m_path.c_str(), kOpenExisting | kOpenRead | kOpenWrite, &info, nullptr, &opened);
    DriverStream writable(reopened == kOk ? opened : nullptr, ReturnToDriver{m_parent});
    ResizableStream* control = writable ? AsResizable(writable.get()) : nullptr;
    // A driver whose files cannot be cut, or a file that cannot be written, gets the rewrite.
    if (!control || info.size != uint64_t(m_sourceSize)) return toRewrite();
    m_source = std::move(writable);

    // The undo record, whole and on the disk before the archive is touched. Its name is known to
    // be this process's running append before the file exists, so that no mount in this process
    // takes it for a leftover. The record stays open (for writing too, which keeps other processes
    // from opening it) until it is spoilt and deleted. A file of that name already there (set
    // aside by the mount, or someone else's) is left alone: the rewrite needs no record.
    RunningAppend running(recordPath);
    ByteStream* made = nullptr;
    if (m_parent->Open(recordPath.c_str(), kOpenCreateNew | kOpenWrite | kOpenRead, nullptr, nullptr,
                       &made) != kOk)
        return toRewrite();
    DriverStream record(made, ReturnToDriver{m_parent});
    ResizableStream* recordControl = AsResizable(record.get());
    // Until the archive is touched, whatever goes wrong (an allocation too) takes the record away.
    ScopeExit forgetRecord([&] {
        record.reset();
        ForgetUndoRecord(*m_parent, recordPath);
    });
    if (!recordControl) return toRewrite();
    Step(CommitStep::UndoCreated);
    struct StepForward {
        ZipArchive* archive;
        static void Call(UndoStep step, void* data) {
            if (step == UndoStep::PartlyWritten)
                static_cast<StepForward*>(data)->archive->Step(CommitStep::UndoPartlyWritten);
        }
    } forward{this};
    Status written =
        WriteUndoRecord(*record, *m_source, &facts, buffer.get(), bufferSize, StepForward::Call, &forward);
    if (written == kOk) written = recordControl->Flush();
    // Nothing is touched yet: the rewrite may still succeed where the record failed.
    if (written != kOk) return toRewrite();
    forgetRecord.Dismiss();
    Step(CommitStep::UndoWritten);

    // From here the archive changes: every failure puts the old tail back.
    *done = true;
    int64_t newEnd = 0;
    Status status = Guarded([&] {
        return WriteAppendedTail(*record, facts.headerSize, newBytesEnd, buffer.get(), bufferSize, progress,
                                 data, &newEnd);
    });
    if (progress) progress(-1, data);
    if (status == kOk) {
        Step(CommitStep::TailWritten);
        status = control->SetLength(newEnd);
        if (status == kOk) status = control->Flush();
    }
    if (status == kOk) {
        Step(CommitStep::BeforeUndoDelete);
        // The commit point: the record is spoilt through the handle this update holds, and that is
        // on the disk before the record is deleted. A record that could not be spoilt would undo
        // the append at the next mount if its deletion failed too: the old tail goes back instead.
        status = SpoilUndoRecord(*record);
        if (status == kOk) status = recordControl->Flush();
    }
    if (status != kOk) {
        const Status restored = RestoreTail(*m_source, *control, *record, facts, buffer.get(), bufferSize);
        record.reset();
        if (restored != kOk) {
            // The record stays: the next mount puts the old tail back.
            DropTemporaryFile();
            Unmount();
            return status;
        }
        ForgetUndoRecord(*m_parent, recordPath);
        // Open for reading only again, so that other programs can read the file.
        if (toRewrite() == kOk) Discard();
        return status;
    }
    record.reset();
    // A spoilt record that stays behind is only deleted by the next mount or sweep.
    ForgetUndoRecord(*m_parent, recordPath);
    Step(CommitStep::UndoDeleted);
    DropTemporaryFile();
    // The new archive is in place. It is open for reading only again, shared as before the update,
    // so that other programs can read it; one that cannot be read again is only unmounted.
    CloseSource();
    if (OpenSource() != kOk || LoadDirectory() != kOk) Unmount();
    return kOk;
}

Status ZipArchive::WriteAppendedTail(ByteStream& record, int64_t recordTail, int64_t newBytesEnd,
                                     uint8_t* buffer, uint32_t bufferSize, ProgressCallback progress,
                                     void* data, int64_t* newEnd) {
    BufferedStream out(m_source.get(), bufferSize);
    ZIP_RETURN_IF_FAILED(out.Init());
    out.Seek(m_directoryStart);
    // The update's entries, as the temporary file holds them after the copied prefix.
    bool first = true;
    for (int64_t at = m_prefixLength; at < newBytesEnd;) {
        const int64_t left = newBytesEnd - at;
        const uint32_t take = left < bufferSize ? static_cast<uint32_t>(left) : bufferSize;
        ZIP_RETURN_IF_FAILED(ReadAt(*m_tempFile, at, buffer, take, ZIP_E_SHORT_COPY));
        ZIP_RETURN_IF_FAILED(WriteAll(out, buffer, take));
        at += take;
        if (first) {
            ZIP_RETURN_IF_FAILED(out.Flush());
            Step(CommitStep::AppendPartlyDone);
            first = false;
        }
    }
    OldArchive old(*m_source, record, m_directoryStart, recordTail);
    CommitSource source;
    source.file = &old;
    source.offsetDelta = m_offsetDelta;
    source.inPlace = true;
    source.writtenShift = m_directoryStart - m_prefixLength;
    CommitSettings settings;
    settings.codePage = m_codePage;
    settings.comment = &m_comment;
    settings.progress = progress;
    settings.progressData = data;
    ZIP_RETURN_IF_FAILED(WriteArchive(m_table, source, out, settings));
    *newEnd = out.Tell();
    return kOk;
}

} // namespace zip
