// Writing, checking and applying undo records.
#include "archive/UndoRecord.h"
#include "archive/DriverStream.h"
#include "archive/LeftoverSweep.h"
#include "archive/ZipRecords.h"
#include "crypto/Crc32.h"
#include "streams/BufferSizing.h"
#include "vshell/Types.h"

#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string.h>
#include <wctype.h>

namespace zip {
namespace {

constexpr char kMagic[8] = {'V', 'Z', 'U', 'N', 'D', 'O', '2', '\n'};
constexpr char kSpoilt[8] = {'V', 'Z', 'S', 'P', 'O', 'I', 'L', '\n'};
constexpr uint32_t kFixedHeader = 52;
constexpr uint32_t kAnchorMax = 4096;
constexpr uint32_t kMaxNameUnits = 260;
constexpr uint32_t kCheckSize = 4;
constexpr uint64_t kLongestArchive = uint64_t(1) << 62;
constexpr Status kErrSharingViolation = 32;
constexpr Status kErrLockViolation = 33;
constexpr Status kErrWriteFault = 29;
constexpr wchar_t kRejectedSuffix[] = L".rejected";

std::mutex g_runningLock;

std::set<std::wstring>& Running() {
    static std::set<std::wstring> paths;
    return paths;
}

bool IsRunningHere(const std::wstring& path) {
    std::lock_guard<std::mutex> lock(g_runningLock);
    return Running().count(path) != 0;
}

// Reads [from, from + count) of `in` through `buffer`, handing each piece to `use`.
template <typename Use>
Status ForEachPiece(ByteStream& in, int64_t from, uint64_t count, uint8_t* buffer, uint32_t bufferSize,
                    Use use) {
    while (count > 0) {
        const uint32_t take = count < bufferSize ? static_cast<uint32_t>(count) : bufferSize;
        ZIP_RETURN_IF_FAILED(ReadAt(in, from, buffer, take, ZIP_E_SHORT_COPY));
        ZIP_RETURN_IF_FAILED(use(buffer, take));
        from += take;
        count -= take;
    }
    return kOk;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (towlower(a[i]) != towlower(b[i])) return false;
    return true;
}

uint32_t AnchorLengthFor(uint64_t tailStart) {
    return tailStart < kAnchorMax ? static_cast<uint32_t>(tailStart) : kAnchorMax;
}

// Whether the bytes in front of the tail are still those the record was made for.
bool AnchorHolds(ByteStream& archive, const UndoFacts& facts, uint8_t* buffer, uint32_t bufferSize) {
    uint32_t crc = 0;
    const Status read =
        ForEachPiece(archive, int64_t(facts.tailStart - facts.anchorLength), facts.anchorLength, buffer,
                     bufferSize, [&](const uint8_t* piece, uint32_t size) {
                         crc = Crc32Update(crc, piece, size);
                         return kOk;
                     });
    return read == kOk && crc == facts.anchorCrc;
}

// Whether the record's tail is the end of a ZIP archive: it starts with a central directory header
// (or, for an archive without entries, with an end record) and ends with an end record whose
// comment reaches exactly to its end.
bool TailIsAnArchiveEnd(ByteStream& record, const UndoFacts& facts) {
    const uint64_t length = facts.originalLength - facts.tailStart;
    if (length < endrec::kSize) return false;
    uint8_t first[4];
    if (ReadAt(record, facts.headerSize, first, sizeof(first), ZIP_E_TRUNCATED) != kOk) return false;
    const uint32_t signature = Get32(first);
    if (signature != central::kSignature && signature != zip64end::kSignature &&
        signature != endrec::kSignature)
        return false;
    const uint32_t window =
        static_cast<uint32_t>(length < endrec::kSize + 0xFFFF ? length : endrec::kSize + 0xFFFF);
    std::unique_ptr<uint8_t[]> end(new (std::nothrow) uint8_t[window]);
    if (!end || ReadAt(record, int64_t(facts.headerSize + length - window), end.get(), window,
                       ZIP_E_TRUNCATED) != kOk)
        return false;
    for (uint32_t at = window - endrec::kSize + 1; at-- > 0;)
        if (Get32(end.get() + at) == endrec::kSignature &&
            at + endrec::kSize + Get16(end.get() + at + endrec::kCommentLength) == window)
            return true;
    return false;
}

// Whether the archive already is the old one from the tail on (the owner ended before it touched it,
// or a restore completed): then nothing needs writing.
bool TailIsInPlace(ByteStream& archive, uint64_t archiveSize, ByteStream& record, const UndoFacts& facts,
                   uint8_t* buffer, uint32_t bufferSize) {
    if (archiveSize != facts.originalLength) return false;
    const uint32_t half = bufferSize / 2;
    for (uint64_t done = 0, length = facts.originalLength - facts.tailStart; done < length;) {
        const uint32_t take = length - done < half ? static_cast<uint32_t>(length - done) : half;
        if (ReadAt(archive, int64_t(facts.tailStart + done), buffer, take, ZIP_E_TRUNCATED) != kOk ||
            ReadAt(record, int64_t(facts.headerSize + done), buffer + half, take, ZIP_E_TRUNCATED) != kOk ||
            memcmp(buffer, buffer + half, take) != 0)
            return false;
        done += take;
    }
    return true;
}

// A whole record that fails a check is kept out of the way, where nothing applies it; when it cannot
// be moved there it is deleted (or spoilt).
void SetAside(FileDriver& parent, const std::wstring& recordPath) {
    const std::wstring aside = recordPath + kRejectedSuffix;
    if (aside.size() < static_cast<size_t>(kMaxPath) &&
        parent.Rename(recordPath.c_str(), aside.c_str(), kRenameReplace) == kOk)
        return;
    ForgetUndoRecord(parent, recordPath);
}

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Applies a whole record of an ended owner to its archive when every check passes, then deletes
// it; sets it aside otherwise. `record` is closed on return.
Status ApplyRecord(FileDriver& parent, const std::wstring& archivePath, const std::wstring& recordPath,
                   DriverStream& record, const UndoFacts& facts) {
    const bool describesIt = SameName(facts.archiveName, FileNameOf(archivePath)) && facts.tailStart > 0 &&
                             facts.anchorLength == AnchorLengthFor(facts.tailStart) &&
                             TailIsAnArchiveEnd(*record, facts);
    if (!describesIt) {
        record.reset();
        SetAside(parent, recordPath);
        return kOk;
    }
    ByteStream* opened = nullptr;
    EntryInfo archiveInfo;
    const Status openedArchive = parent.Open(archivePath.c_str(), kOpenExisting | kOpenRead | kOpenWrite,
                                             &archiveInfo, nullptr, &opened);
    if (openedArchive == kErrFileNotFound || openedArchive == kErrPathNotFound) {
        record.reset();
        SetAside(parent, recordPath);
        return kOk;
    }
    ZIP_RETURN_IF_FAILED(openedArchive);
    DriverStream archive(opened, ReturnToDriver{&parent});
    ResizableStream* control = AsResizable(archive.get());
    if (!control) return kErrNotSupported;
    uint32_t bufferSize = kSmallCopyBuffer;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bufferSize]);
    if (!buffer) return kErrNoMemory;
    // The commit only ever writes from the tail on: a shorter file, or other bytes in front of the
    // tail, is another file than the one the record was made for.
    if (archiveInfo.size < facts.tailStart || !AnchorHolds(*archive, facts, buffer.get(), bufferSize)) {
        archive.reset();
        record.reset();
        SetAside(parent, recordPath);
        return kOk;
    }
    if (!TailIsInPlace(*archive, archiveInfo.size, *record, facts, buffer.get(), bufferSize)) {
        ZIP_RETURN_IF_FAILED(RestoreTail(*archive, *control, *record, facts, buffer.get(), bufferSize));
    }
    ZIP_RETURN_IF_FAILED(parent.CloseStream(archive.release()));
    // Applied: the record is spoilt through the handle that kept every other process out, and that
    // is on the disk before it is let go. A record that stayed whole would be applied again by a
    // later mount, over whatever was added since.
    ResizableStream* recordControl = AsResizable(record.get());
    Status spoilt = recordControl ? SpoilUndoRecord(*record) : kErrNotSupported;
    if (spoilt == kOk) spoilt = recordControl->Flush();
    ZIP_RETURN_IF_FAILED(spoilt);
    record.reset();
    ForgetUndoRecord(parent, recordPath);
    return kOk;
}

} // namespace

bool UndoOwnerMayRun(const ProcessIdentity& owner, const std::wstring& path) {
    ProcessIdentity self;
    if (ThisProcess(&self) && self.pid == owner.pid && self.started == owner.started)
        return IsRunningHere(path);
    return StateOf(owner) != ProcessState::Ended;
}

Status WriteUndoRecord(ByteStream& record, ByteStream& archive, UndoFacts* facts, uint8_t* buffer,
                       uint32_t bufferSize, UndoStepCallback step, void* stepData) {
    if (step) step(UndoStep::Created, stepData);
    const uint32_t units = static_cast<uint32_t>(facts->archiveName.size());
    if (units == 0 || units > kMaxNameUnits || facts->tailStart == 0 ||
        facts->tailStart > facts->originalLength || facts->originalLength >= kLongestArchive)
        return kErrInvalidParameter;
    facts->headerSize = kFixedHeader + units * 2;
    facts->anchorLength = AnchorLengthFor(facts->tailStart);
    facts->anchorCrc = 0;
    ZIP_RETURN_IF_FAILED(ForEachPiece(archive, int64_t(facts->tailStart - facts->anchorLength),
                                      facts->anchorLength, buffer, bufferSize,
                                      [&](const uint8_t* piece, uint32_t size) {
                                          facts->anchorCrc = Crc32Update(facts->anchorCrc, piece, size);
                                          return kOk;
                                      }));
    uint8_t header[kFixedHeader + kMaxNameUnits * 2];
    memcpy(header, kMagic, sizeof(kMagic));
    Put32(header + 8, facts->headerSize);
    Put32(header + 12, units);
    Put64(header + 16, facts->originalLength);
    Put64(header + 24, facts->tailStart);
    Put32(header + 32, facts->anchorLength);
    Put32(header + 36, facts->anchorCrc);
    Put32(header + 40, facts->owner.pid);
    Put64(header + 44, facts->owner.started);
    for (uint32_t i = 0; i < units; ++i)
        Put16(header + kFixedHeader + i * 2, facts->archiveName[i]);
    if (record.Seek(0) != 0) return kErrWriteFault;
    ZIP_RETURN_IF_FAILED(WriteAll(record, header, facts->headerSize));
    uint32_t crc = Crc32Update(0, header, facts->headerSize);
    if (step) step(UndoStep::PartlyWritten, stepData);
    ZIP_RETURN_IF_FAILED(ForEachPiece(archive, int64_t(facts->tailStart),
                                      facts->originalLength - facts->tailStart, buffer, bufferSize,
                                      [&](const uint8_t* piece, uint32_t size) {
                                          crc = Crc32Update(crc, piece, size);
                                          return WriteAll(record, piece, size);
                                      }));
    uint8_t check[kCheckSize];
    Put32(check, crc);
    return WriteAll(record, check, sizeof(check));
}

RecordState ExamineUndoRecord(ByteStream& record, int64_t size, UndoFacts* facts) {
    uint8_t header[kFixedHeader + kMaxNameUnits * 2];
    const uint32_t markLength = size < int64_t(sizeof(kMagic)) ? static_cast<uint32_t>(size) : sizeof(kMagic);
    if (size < 0 || ReadAt(record, 0, header, markLength, ZIP_E_TRUNCATED) != kOk)
        return RecordState::Foreign;
    if (markLength == sizeof(kSpoilt) && memcmp(header, kSpoilt, sizeof(kSpoilt)) == 0)
        return RecordState::Spoilt;
    // A record cut short before its mark was whole is one whose writer ended right after creating it.
    if (memcmp(header, kMagic, markLength) != 0) return RecordState::Foreign;
    if (size < int64_t(kFixedHeader)) return RecordState::Incomplete;
    if (ReadAt(record, 0, header, kFixedHeader, ZIP_E_TRUNCATED) != kOk) return RecordState::Incomplete;
    facts->owner.pid = Get32(header + 40);
    facts->owner.started = Get64(header + 44);
    const uint32_t headerSize = Get32(header + 8);
    const uint32_t units = Get32(header + 12);
    const uint64_t originalLength = Get64(header + 16);
    const uint64_t tailStart = Get64(header + 24);
    if (units == 0 || units > kMaxNameUnits || headerSize != kFixedHeader + units * 2 ||
        tailStart > originalLength || originalLength >= kLongestArchive || Get32(header + 32) > tailStart)
        return RecordState::Damaged;
    // A complete record is exactly this long.
    const uint64_t complete = headerSize + (originalLength - tailStart) + kCheckSize;
    if (uint64_t(size) < complete) return RecordState::Incomplete;
    if (uint64_t(size) > complete) return RecordState::Damaged;
    if (ReadAt(record, kFixedHeader, header + kFixedHeader, units * 2, ZIP_E_TRUNCATED) != kOk)
        return RecordState::Damaged;
    uint8_t buffer[4096];
    uint32_t crc = 0;
    const Status read = ForEachPiece(record, 0, uint64_t(size) - kCheckSize, buffer, sizeof(buffer),
                                     [&](const uint8_t* piece, uint32_t length) {
                                         crc = Crc32Update(crc, piece, length);
                                         return kOk;
                                     });
    uint8_t check[kCheckSize];
    if (read != kOk || ReadAt(record, size - kCheckSize, check, kCheckSize, ZIP_E_TRUNCATED) != kOk ||
        Get32(check) != crc)
        return RecordState::Damaged;
    facts->archiveName.resize(units);
    for (uint32_t i = 0; i < units; ++i)
        facts->archiveName[i] = static_cast<wchar_t>(Get16(header + kFixedHeader + i * 2));
    facts->originalLength = originalLength;
    facts->tailStart = tailStart;
    facts->anchorLength = Get32(header + 32);
    facts->anchorCrc = Get32(header + 36);
    facts->headerSize = headerSize;
    return RecordState::Whole;
}

Status RestoreTail(ByteStream& archive, ResizableStream& control, ByteStream& record, const UndoFacts& facts,
                   uint8_t* buffer, uint32_t bufferSize) {
    // Cutting first gives back the room a full disk needs for the rest.
    ZIP_RETURN_IF_FAILED(control.SetLength(int64_t(facts.originalLength)));
    int64_t to = int64_t(facts.tailStart);
    ZIP_RETURN_IF_FAILED(ForEachPiece(record, facts.headerSize, facts.originalLength - facts.tailStart,
                                      buffer, bufferSize, [&](const uint8_t* piece, uint32_t size) {
                                          if (archive.Seek(to) != to) return kErrWriteFault;
                                          to += size;
                                          return WriteAll(archive, piece, size);
                                      }));
    return control.Flush();
}

Status SpoilUndoRecord(ByteStream& record) {
    return record.Seek(0) == 0 ? WriteAll(record, kSpoilt, sizeof(kSpoilt)) : kErrWriteFault;
}

void ForgetUndoRecord(FileDriver& parent, const std::wstring& path) {
    if (parent.Delete(path.c_str()) == kOk) return;
    ByteStream* opened = nullptr;
    if (parent.Open(path.c_str(), kOpenExisting | kOpenRead | kOpenWrite, nullptr, nullptr, &opened) != kOk)
        return;
    DriverStream record(opened, ReturnToDriver{&parent});
    SpoilUndoRecord(*record);
}

RunningAppend::RunningAppend(const std::wstring& path) : m_path(path) {
    std::lock_guard<std::mutex> lock(g_runningLock);
    Running().insert(m_path);
}

RunningAppend::~RunningAppend() {
    std::lock_guard<std::mutex> lock(g_runningLock);
    Running().erase(m_path);
}

Status RecoverArchive(FileDriver& parent, const std::wstring& archivePath) noexcept {
    return Guarded([&]() -> Status {
        const std::wstring recordPath = UndoRecordPath(archivePath);
        if (IsRunningHere(recordPath)) return kErrSharingViolation;
        ByteStream* opened = nullptr;
        EntryInfo info;
        // Opened for writing too: one process at a time looks at a record (its writer holds it open
        // until it is done with it), and the one that applies it spoils it through this handle.
        const Status openedRecord =
            parent.Open(recordPath.c_str(), kOpenExisting | kOpenRead | kOpenWrite, &info, nullptr, &opened);
        if (openedRecord == kErrSharingViolation || openedRecord == kErrLockViolation)
            return kErrSharingViolation;
        // No record; or one that cannot be spoilt once applied, which nobody may apply.
        if (openedRecord != kOk) return kOk;
        DriverStream record(opened, ReturnToDriver{&parent});
        UndoFacts facts;
        const RecordState state = ExamineUndoRecord(*record, int64_t(info.size), &facts);
        const bool ownerKnown = facts.owner.pid != 0 || facts.owner.started != 0;
        switch (state) {
        case RecordState::Foreign:
            return kOk;
        case RecordState::Spoilt:
            record.reset();
            ForgetUndoRecord(parent, recordPath);
            return kOk;
        case RecordState::Incomplete:
            if (ownerKnown && UndoOwnerMayRun(facts.owner, recordPath)) return kErrSharingViolation;
            // Written only in part: the archive was not touched yet.
            record.reset();
            ForgetUndoRecord(parent, recordPath);
            return kOk;
        case RecordState::Damaged:
            record.reset();
            SetAside(parent, recordPath);
            return kOk;
        case RecordState::Whole:
            if (UndoOwnerMayRun(facts.owner, recordPath)) return kErrSharingViolation;
            return ApplyRecord(parent, archivePath, recordPath, record, facts);
        }
        return kOk;
    });
}

} // namespace zip
