// The undo record of a commit that appends to its archive in place. Before such a commit touches
// the archive, it writes beside it, under the archive's own name with ".undo" appended (so that the
// one lookup a mount makes finds it, and no record can be taken for another file's), the archive's
// original length and its original bytes from the start of the old central directory to the end,
// with a CRC-32 over the whole record; it spoils and deletes the record once the new tail is on the
// disk. The writer holds the record open, which keeps every other process from opening it.
//
// A record that is left behind (its owner ended) is applied only when it passes every check: it is
// whole (length and CRC), it names exactly the archive it lies beside, its anchor (the
// min(tail start, 4096) bytes in front of the tail, which the commit never changes, never empty)
// still matches the archive, its tail ends with an end-of-central-directory record, and the archive
// is at least as long as the part the commit keeps. The archive may then be anything between the
// old and the new tail: the old tail is written back and the file cut to its old length, which gives
// the old archive byte for byte (nothing is written when it already is), and the record is spoilt
// through the handle it was examined with (opened for writing, so one process at a time) before it is
// deleted: a record that could not be deleted is never applied again over later updates. An
// incomplete record means the archive was not touched yet (it is deleted); a whole record that fails
// a check is set aside under ".undo.rejected" and never applied.
//
// Layout (little-endian): "VZUNDO2\n", header size (4), archive name length in UTF-16 units (4),
// original length (8), tail start (8), anchor length (4) and its CRC-32 (4), the owner's process id
// (4) and start time (8), the archive's file name (UTF-16), then the tail bytes, then the CRC-32 of
// everything before it. A record whose first bytes are "VZSPOIL\n" was spoilt at its commit point and
// only waits to be deleted.
#pragma once

#include "archive/FileDriver.h"
#include "archive/ResizableStream.h"
#include "archive/TemporaryName.h"

#include <string>

namespace zip {

constexpr wchar_t kUndoSuffix[] = L".undo";
constexpr size_t kUndoSuffixLength = 5;

// The record of the archive at `archivePath`.
inline std::wstring UndoRecordPath(const std::wstring& archivePath) {
    return archivePath + kUndoSuffix;
}

struct UndoFacts {
    std::wstring archiveName; // the archive's file name, in the record's folder
    uint64_t originalLength = 0;
    uint64_t tailStart = 0;
    uint32_t anchorLength = 0;
    uint32_t anchorCrc = 0;
    ProcessIdentity owner;   // the process that wrote the record
    uint32_t headerSize = 0; // where the tail bytes begin in the record
};

// Points of writing a record at which crash tests end the process.
enum class UndoStep { Created, PartlyWritten };
typedef void (*UndoStepCallback)(UndoStep step, void* data);

// Writes the whole record into `record` (new and empty) from `archive`, whose tail is
// [facts.tailStart, facts.originalLength); fills in the anchor and header size. The tail must not
// start at 0 (no anchor would tie the record to its file). `buffer` is scratch.
Status WriteUndoRecord(ByteStream& record, ByteStream& archive, UndoFacts* facts, uint8_t* buffer,
                       uint32_t bufferSize, UndoStepCallback step, void* stepData);

// What a file found under a record's name is.
enum class RecordState {
    Foreign,    // not a record of ours at all: left alone
    Spoilt,     // spoilt at its commit point: only deleted
    Incomplete, // shorter than its header says: the archive was not touched yet
    Damaged,    // complete in length but not in itself: never applied
    Whole,      // length and CRC check out; `facts` filled
};

// Reads the header of a record of `size` bytes and checks the whole record. `facts->owner` is
// filled whenever the header's fixed part is there.
RecordState ExamineUndoRecord(ByteStream& record, int64_t size, UndoFacts* facts);

// Puts the old tail back into `archive`: cuts it to the original length, writes the tail from the
// record and flushes. Allocates nothing.
Status RestoreTail(ByteStream& archive, ResizableStream& control, ByteStream& record, const UndoFacts& facts,
                   uint8_t* buffer, uint32_t bufferSize);

// Overwrites the record's mark (not flushed): what is left is a spoilt record, which nobody restores
// from and the next mount deletes.
Status SpoilUndoRecord(ByteStream& record);

// Deletes a record; when it cannot be deleted, spoils it so that nobody restores from it.
void ForgetUndoRecord(FileDriver& parent, const std::wstring& path);

// An append of this process in progress under the record at `path`: its record is not a leftover,
// although its owner runs.
class RunningAppend {
  public:
    explicit RunningAppend(const std::wstring& path);
    ~RunningAppend();
    RunningAppend(const RunningAppend&) = delete;
    RunningAppend& operator=(const RunningAppend&) = delete;

  private:
    std::wstring m_path;
};

// Whether the owner of the record at `path` may still be using it: another process that has not
// provably ended, or this one while its append there runs.
bool UndoOwnerMayRun(const ProcessIdentity& owner, const std::wstring& path);

// What the record of the archive at `archivePath` (if any) means, and its handling before the
// archive is read: a record of an ended owner that passes every check is applied and deleted; an
// incomplete or spoilt one is deleted; one that fails a check is set aside; a foreign file stays.
// 32 (sharing violation) when a live process is appending to the archive or another process examines
// the record; the failure of a restore that was needed, or of spoiling the applied record; kOk
// otherwise.
Status RecoverArchive(FileDriver& parent, const std::wstring& archivePath) noexcept;

} // namespace zip
