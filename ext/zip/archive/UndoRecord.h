// The undo record of a commit that appends to its archive in place. Before such a commit touches
// the archive, it writes beside it, under a temporary name of kind Undo (TemporaryName.h, so that
// the owner can be told), the archive's original length and its original bytes from the start of
// the old central directory to the end, with a CRC-32 over the whole record; it deletes the record
// once the new tail is on the disk. A record that is left behind therefore means one of two things:
// it is incomplete or fails its check, and the archive was not touched yet (the record is only
// deleted); or it is whole, and the archive may be anything between the old and the new tail (the
// old tail is written back and the file cut to its old length, which gives the old archive byte for
// byte).
//
// Layout (little-endian): "VZUNDO\r\n", header size (4), archive name length in UTF-16 units (4),
// original length (8), tail start (8), anchor length (4) and its CRC-32 (4), the archive's file
// name (UTF-16), then the tail bytes, then the CRC-32 of everything before it. The anchor is the
// up to 4096 bytes in front of the tail, which the commit never changes: when they differ, the file
// is no longer the one the record was made for, and it is left alone.
#pragma once

#include "archive/FileDriver.h"
#include "archive/ResizableStream.h"
#include "archive/TemporaryName.h"

#include <string>

namespace zip {

struct UndoFacts {
    std::wstring archiveName; // the archive's file name, in the record's folder
    uint64_t originalLength = 0;
    uint64_t tailStart = 0;
    uint32_t anchorLength = 0;
    uint32_t anchorCrc = 0;
    uint32_t headerSize = 0; // where the tail bytes begin in the record
};

// Points of writing a record at which crash tests end the process.
enum class UndoStep { Created, PartlyWritten };
typedef void (*UndoStepCallback)(UndoStep step, void* data);

// Writes the whole record into `record` (new and empty) from `archive`, whose tail is
// [facts.tailStart, facts.originalLength); fills in the anchor and header size. `buffer` is scratch.
Status WriteUndoRecord(ByteStream& record, ByteStream& archive, UndoFacts* facts, uint8_t* buffer,
                       uint32_t bufferSize, UndoStepCallback step, void* stepData);

// Reads the header of a record of `size` bytes and checks the whole record: kOk with its facts when
// it is complete and its CRC-32 matches, ZIP_E_STRUCTURE when it is not.
Status ReadUndoRecord(ByteStream& record, int64_t size, UndoFacts* facts);

// Puts the old tail back into `archive`: cuts it to the original length, writes the tail from the
// record and flushes. Allocates nothing.
Status RestoreTail(ByteStream& archive, ResizableStream& control, ByteStream& record, const UndoFacts& facts,
                   uint8_t* buffer, uint32_t bufferSize);

// Overwrites the record's mark (not flushed): what is left is an incomplete record, which nobody
// restores from and the next mount or sweep deletes.
Status SpoilUndoRecord(ByteStream& record);

// Deletes a record; when it cannot be deleted, spoils its check so that nobody restores from it.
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

// Whether the owner of the record at `path` (its name parsed into `name`) may still be using it:
// another process that has not provably ended, or this one while its append there runs.
bool UndoOwnerMayRun(const TemporaryName& name, const std::wstring& path);

// What a record left in `folder` (with its trailing separator, "" for relative paths) means for
// the archive `archiveName` of that folder, and its handling: records of ended processes (and of
// this process when no append of it runs there) that name the archive are applied or deleted. 32
// (sharing violation) when a live process is appending to the archive; the failure of a restore
// that was needed; kOk otherwise.
Status RecoverArchive(FileDriver& parent, const std::wstring& folder, const std::wstring& archiveName) noexcept;

// The leftover record `name` in `folder`, whose owner has ended: applied to the archive it names
// (when that is still the file it was made for) and deleted. Best effort.
void RecoverFromLeftover(FileDriver& parent, const std::wstring& folder, const std::wstring& name) noexcept;

} // namespace zip
