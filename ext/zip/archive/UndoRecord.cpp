// Writing, checking and applying undo records, and finding the ones an ended process left.
#include "archive/UndoRecord.h"
#include "archive/DriverStream.h"
#include "archive/LeftoverSweep.h"
#include "archive/ZipRecords.h"
#include "crypto/Crc32.h"
#include "streams/BufferSizing.h"

#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string.h>
#include <vector>
#include <wctype.h>

namespace zip {
namespace {

constexpr char kMagic[8] = {'V', 'Z', 'U', 'N', 'D', 'O', '\r', '\n'};
constexpr uint32_t kFixedHeader = 40;
constexpr uint32_t kAnchorMax = 4096;
constexpr uint32_t kMaxNameUnits = 260;
constexpr uint32_t kCheckSize = 4;
constexpr Status kErrSharingViolation = 32;
constexpr Status kErrWriteFault = 29;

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
Status ForEachPiece(ByteStream& in, int64_t from, uint64_t count, uint8_t* buffer, uint32_t bufferSize, Use use) {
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

// Whether the bytes in front of the tail are still those the record was made for.
bool AnchorHolds(ByteStream& archive, const UndoFacts& facts, uint8_t* buffer, uint32_t bufferSize) {
    uint32_t crc = 0;
    const Status read = ForEachPiece(archive, int64_t(facts.tailStart - facts.anchorLength), facts.anchorLength,
                                     buffer, bufferSize, [&](const uint8_t* piece, uint32_t size) {
                                         crc = Crc32Update(crc, piece, size);
                                         return kOk;
                                     });
    return read == kOk && crc == facts.anchorCrc;
}

// Applies a whole record to the archive it names in `folder`, then deletes the record. An archive
// that is gone or is no longer the file the record was made for keeps what it has.
Status ApplyRecord(FileDriver& parent, const std::wstring& folder, const std::wstring& recordPath) {
    ByteStream* opened = nullptr;
    EntryInfo info;
    const Status openedRecord = parent.Open(recordPath.c_str(), kOpenExisting | kOpenRead, &info, nullptr, &opened);
    if (openedRecord == kErrFileNotFound) return kOk; // dealt with meanwhile
    ZIP_RETURN_IF_FAILED(openedRecord);
    DriverStream record(opened, ReturnToDriver{&parent});
    UndoFacts facts;
    if (ReadUndoRecord(*record, int64_t(info.size), &facts) != kOk) {
        // Incomplete or damaged: the archive was not touched yet.
        record.reset();
        ForgetUndoRecord(parent, recordPath);
        return kOk;
    }
    const std::wstring archivePath = folder + facts.archiveName;
    opened = nullptr;
    EntryInfo archiveInfo;
    const Status openedArchive =
        parent.Open(archivePath.c_str(), kOpenExisting | kOpenRead | kOpenWrite, &archiveInfo, nullptr, &opened);
    if (openedArchive == kErrFileNotFound) {
        record.reset();
        ForgetUndoRecord(parent, recordPath);
        return kOk;
    }
    ZIP_RETURN_IF_FAILED(openedArchive);
    DriverStream archive(opened, ReturnToDriver{&parent});
    ResizableStream* control = AsResizable(archive.get());
    if (!control) return kErrNotSupported;
    uint32_t bufferSize = kSmallCopyBuffer;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bufferSize]);
    if (!buffer) return kErrNoMemory;
    if (archiveInfo.size >= facts.tailStart && AnchorHolds(*archive, facts, buffer.get(), bufferSize)) {
        ZIP_RETURN_IF_FAILED(RestoreTail(*archive, *control, *record, facts, buffer.get(), bufferSize));
        ZIP_RETURN_IF_FAILED(parent.CloseStream(archive.release()));
    }
    record.reset();
    ForgetUndoRecord(parent, recordPath);
    return kOk;
}

struct Found {
    std::wstring name;
    TemporaryName parsed;
};

Status UndoRecordsIn(FileDriver& parent, const std::wstring& folder, std::vector<Found>* found) {
    FindHandle* opened = nullptr;
    const Status started = parent.FindFirst(folder.c_str(), 0, &opened);
    // A folder that cannot be listed holds no record anyone could have made.
    if (started != kOk) return started == kErrNoMemory ? started : kOk;
    DriverFind find(opened, CloseFind{&parent});
    wchar_t name[kMaxNameUnits];
    EntryInfo info;
    for (;;) {
        const Status next = parent.FindNext(find.get(), name, kMaxNameUnits, &info);
        if (next == ZIP_E_NO_MORE) return kOk;
        ZIP_RETURN_IF_FAILED(next);
        if ((info.mask & kInfoAttributes) && (info.attributes & kEntryAttrFolder)) continue;
        TemporaryName parsed;
        if (ParseTemporaryName(name, &parsed) && parsed.kind == TemporaryKind::Undo)
            found->push_back({name, parsed});
    }
}

} // namespace

bool UndoOwnerMayRun(const TemporaryName& parsed, const std::wstring& path) {
    ProcessIdentity self;
    if (ThisProcess(&self) && self.pid == parsed.owner.pid && self.started == parsed.owner.started)
        return IsRunningHere(path);
    return StateOf(parsed.owner) != ProcessState::Ended;
}

Status WriteUndoRecord(ByteStream& record, ByteStream& archive, UndoFacts* facts, uint8_t* buffer,
                       uint32_t bufferSize, UndoStepCallback step, void* stepData) {
    if (step) step(UndoStep::Created, stepData);
    const uint32_t units = static_cast<uint32_t>(facts->archiveName.size());
    if (units == 0 || units > kMaxNameUnits || facts->tailStart > facts->originalLength) return kErrInvalidParameter;
    facts->headerSize = kFixedHeader + units * 2;
    facts->anchorLength = facts->tailStart < kAnchorMax ? static_cast<uint32_t>(facts->tailStart) : kAnchorMax;
    facts->anchorCrc = 0;
    ZIP_RETURN_IF_FAILED(ForEachPiece(archive, int64_t(facts->tailStart - facts->anchorLength), facts->anchorLength,
                                      buffer, bufferSize, [&](const uint8_t* piece, uint32_t size) {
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
    for (uint32_t i = 0; i < units; ++i)
        Put16(header + kFixedHeader + i * 2, facts->archiveName[i]);
    if (record.Seek(0) != 0) return kErrWriteFault;
    ZIP_RETURN_IF_FAILED(WriteAll(record, header, facts->headerSize));
    uint32_t crc = Crc32Update(0, header, facts->headerSize);
    if (step) step(UndoStep::PartlyWritten, stepData);
    ZIP_RETURN_IF_FAILED(ForEachPiece(archive, int64_t(facts->tailStart), facts->originalLength - facts->tailStart,
                                      buffer, bufferSize, [&](const uint8_t* piece, uint32_t size) {
                                          crc = Crc32Update(crc, piece, size);
                                          return WriteAll(record, piece, size);
                                      }));
    uint8_t check[kCheckSize];
    Put32(check, crc);
    return WriteAll(record, check, sizeof(check));
}

Status ReadUndoRecord(ByteStream& record, int64_t size, UndoFacts* facts) {
    uint8_t header[kFixedHeader + kMaxNameUnits * 2];
    if (size < int64_t(kFixedHeader + kCheckSize)) return ZIP_E_STRUCTURE;
    if (ReadAt(record, 0, header, kFixedHeader, ZIP_E_STRUCTURE) != kOk) return ZIP_E_STRUCTURE;
    if (memcmp(header, kMagic, sizeof(kMagic)) != 0) return ZIP_E_STRUCTURE;
    const uint32_t headerSize = Get32(header + 8);
    const uint32_t units = Get32(header + 12);
    const uint64_t originalLength = Get64(header + 16);
    const uint64_t tailStart = Get64(header + 24);
    if (units == 0 || units > kMaxNameUnits || headerSize != kFixedHeader + units * 2 || tailStart > originalLength ||
        Get32(header + 32) > tailStart)
        return ZIP_E_STRUCTURE;
    // A complete record is exactly this long.
    if (uint64_t(size) != headerSize + (originalLength - tailStart) + kCheckSize) return ZIP_E_STRUCTURE;
    if (ReadAt(record, kFixedHeader, header + kFixedHeader, units * 2, ZIP_E_STRUCTURE) != kOk) return ZIP_E_STRUCTURE;
    uint8_t buffer[4096];
    uint32_t crc = 0;
    const Status read = ForEachPiece(record, 0, uint64_t(size) - kCheckSize, buffer, sizeof(buffer),
                                     [&](const uint8_t* piece, uint32_t length) {
                                         crc = Crc32Update(crc, piece, length);
                                         return kOk;
                                     });
    uint8_t check[kCheckSize];
    if (read != kOk || ReadAt(record, size - kCheckSize, check, kCheckSize, ZIP_E_STRUCTURE) != kOk ||
        Get32(check) != crc)
        return ZIP_E_STRUCTURE;
    facts->archiveName.resize(units);
    for (uint32_t i = 0; i < units; ++i)
        facts->archiveName[i] = static_cast<wchar_t>(Get16(header + kFixedHeader + i * 2));
    facts->originalLength = originalLength;
    facts->tailStart = tailStart;
    facts->anchorLength = Get32(header + 32);
    facts->anchorCrc = Get32(header + 36);
    facts->headerSize = headerSize;
    return kOk;
}

Status RestoreTail(ByteStream& archive, ResizableStream& control, ByteStream& record, const UndoFacts& facts,
                   uint8_t* buffer, uint32_t bufferSize) {
    // Cutting first gives back the room a full disk needs for the rest.
    ZIP_RETURN_IF_FAILED(control.SetLength(int64_t(facts.originalLength)));
    int64_t to = int64_t(facts.tailStart);
    ZIP_RETURN_IF_FAILED(ForEachPiece(record, facts.headerSize, facts.originalLength - facts.tailStart, buffer,
                                      bufferSize, [&](const uint8_t* piece, uint32_t size) {
                                          if (archive.Seek(to) != to) return kErrWriteFault;
                                          to += size;
                                          return WriteAll(archive, piece, size);
                                      }));
    return control.Flush();
}

Status SpoilUndoRecord(ByteStream& record) {
    const uint8_t spoilt[sizeof(kMagic)] = {};
    return record.Seek(0) == 0 ? WriteAll(record, spoilt, sizeof(spoilt)) : kErrWriteFault;
}

void ForgetUndoRecord(FileDriver& parent, const std::wstring& path) {
    if (parent.Delete(path.c_str()) == kOk) return;
    ByteStream* opened = nullptr;
    if (parent.Open(path.c_str(), kOpenExisting | kOpenRead | kOpenWrite, nullptr, nullptr, &opened) != kOk) return;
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

Status RecoverArchive(FileDriver& parent, const std::wstring& folder, const std::wstring& archiveName) noexcept {
    return Guarded([&]() -> Status {
        std::vector<Found> found;
        ZIP_RETURN_IF_FAILED(UndoRecordsIn(parent, folder, &found));
        for (const Found& record : found) {
            const std::wstring path = folder + record.name;
            ByteStream* opened = nullptr;
            EntryInfo info;
            if (parent.Open(path.c_str(), kOpenExisting | kOpenRead, &info, nullptr, &opened) != kOk) continue;
            DriverStream stream(opened, ReturnToDriver{&parent});
            UndoFacts facts;
            const bool whole = ReadUndoRecord(*stream, int64_t(info.size), &facts) == kOk;
            stream.reset();
            const bool mayRun = UndoOwnerMayRun(record.parsed, path);
            if (!whole) {
                // Incomplete and left behind: whatever archive it was for was not touched yet.
                if (!mayRun) ForgetUndoRecord(parent, path);
                continue;
            }
            // A record that names another archive is that archive's business.
            if (!SameName(facts.archiveName, archiveName)) continue;
            if (mayRun) return kErrSharingViolation;
            ZIP_RETURN_IF_FAILED(ApplyRecord(parent, folder, path));
        }
        return kOk;
    });
}

void RecoverFromLeftover(FileDriver& parent, const std::wstring& folder, const std::wstring& name) noexcept {
    Guarded([&] { return ApplyRecord(parent, folder, folder + name); });
}

} // namespace zip
