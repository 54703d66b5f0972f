// Updates: nesting, commit and rollback, failures at every step of a commit, and what a rewrite
// keeps of the old archive.
#include "archive/LeftoverSweep.h"
#include "archive/NameCodec.h"
#include "archive/UndoRecord.h"
#include "archive/ZipArchive.h"
#include "archive/ZipRecords.h"
#include "crypto/Crc32.h"
#include "support/ArchiveHelpers.h"
#include "support/MemoryDriver.h"
#include "support/UpdateFixture.h"
#include "support/ZipBuilder.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace zip;
using namespace ziptest;

namespace {

// Everything on the memory disk at one moment: what a process that ended then leaves behind.
typedef std::map<std::wstring, Bytes> DiskState;

DiskState Capture(const MemoryDriver& driver) {
    DiskState state;
    for (const auto& file : driver.files)
        state[file.first] = *file.second;
    return state;
}

std::vector<std::wstring> UndoRecords(const MemoryDriver& driver) {
    std::vector<std::wstring> found;
    for (const std::wstring& path : driver.Matching(L"\\dir\\"))
        if (path.size() > 5 && path.compare(path.size() - 5, 5, L".undo") == 0) found.push_back(path);
    return found;
}

const wchar_t kRecordPath[] = L"\\dir\\t.zip.undo";
const wchar_t kSetAsidePath[] = L"\\dir\\t.zip.undo.rejected";

void Append(Bytes* bytes, const void* data, size_t size) {
    bytes->insert(bytes->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

// A record as a hostile or confused writer could leave it: every field as given, the tail's bytes
// as given, and a CRC-32 that checks out. The owner is a process that ended long ago.
Bytes PlantedRecord(const std::wstring& name, uint64_t originalLength, uint64_t tailStart,
                    uint32_t anchorLength, uint32_t anchorCrc, const std::string& tail) {
    uint8_t header[52] = {'V', 'Z', 'U', 'N', 'D', 'O', '2', '\n'};
    Put32(header + 8, 52 + static_cast<uint32_t>(name.size()) * 2);
    Put32(header + 12, static_cast<uint32_t>(name.size()));
    Put64(header + 16, originalLength);
    Put64(header + 24, tailStart);
    Put32(header + 32, anchorLength);
    Put32(header + 36, anchorCrc);
    Put32(header + 40, 0x7FFFFFF0); // a pid no process has
    Put64(header + 44, 1);
    Bytes record;
    Append(&record, header, sizeof(header));
    for (wchar_t c : name) {
        uint8_t unit[2];
        Put16(unit, c);
        Append(&record, unit, 2);
    }
    Append(&record, tail.data(), tail.size());
    uint8_t check[4];
    Put32(check, Crc32Update(0, record.data(), record.size()));
    Append(&record, check, 4);
    return record;
}

uint32_t CrcOf(const std::string& bytes, size_t from, size_t count) {
    return Crc32Update(0, bytes.data() + from, count);
}

// The commit of an update that only adds entries, stopped at each of its steps.
struct StepRecorder {
    MemoryDriver* driver = nullptr;
    std::vector<std::pair<int, DiskState>> states; // step (or 100 + progress), disk
    int mountedDuringAppend = -1;                  // what a mount answered while the append ran
};

void RecordStep(CommitStep step, void* data) {
    auto* recorder = static_cast<StepRecorder*>(data);
    recorder->states.emplace_back(static_cast<int>(step), Capture(*recorder->driver));
    if (step == CommitStep::AppendPartlyDone) {
        MemoryDriver other;
        for (const auto& file : recorder->states.back().second)
            other.Put(file.first, file.second);
        ZipArchive reader(kUpdatePath, &other);
        recorder->mountedDuringAppend = static_cast<int>(reader.Mount());
    }
}

int RecordProgress(int percent, void* data) {
    auto* recorder = static_cast<StepRecorder*>(data);
    recorder->states.emplace_back(100 + percent, Capture(*recorder->driver));
    return 1;
}

class Transactions : public UpdateFixture {
  protected:
    // Adds "new.txt", which appends in place, recording the disk at every step of the commit.
    void RecordAnAppend(StepRecorder* recorder) {
        recorder->driver = &m_driver;
        m_archive->SetCommitStepHook(RecordStep, recorder);
        ASSERT_EQ(AddEntry(*m_archive, L"new.txt", "new"), kOk);
    }
};

// The disk as the commit recorded it at `step`, put onto `disk`.
void PutStateAt(const StepRecorder& recorder, CommitStep step, MemoryDriver* disk) {
    for (const auto& state : recorder.states)
        if (state.first == static_cast<int>(step))
            for (const auto& file : state.second)
                disk->Put(file.first, file.second);
}

TEST_F(Transactions, AnUpdateThatOnlyAddsAppendsInPlace) {
    const std::string original = File();
    const size_t directory = original.find("PK\1\2");
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    ASSERT_EQ(AddEntry(*m_archive, L"docs\\new.txt", std::string(70000, 'n')), kOk);
    ASSERT_EQ(AddFolder(*m_archive, L"empty"), kOk);
    ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
    EXPECT_EQ(m_driver.replacements, 0);
    EXPECT_TRUE(NoTemporaryFiles());
    // The old entries are where they were; the new ones follow them.
    const std::string file = File();
    EXPECT_EQ(file.substr(0, directory), original.substr(0, directory));
    EXPECT_EQ(Content(L"docs\\new.txt"), std::string(70000, 'n'));
    ASSERT_EQ(Remount(), kOk);
    EXPECT_EQ(Joined(ListAll(*m_archive)), L"docs\\ docs\\a.txt docs\\b.txt docs\\new.txt empty\\ top.txt");
    EXPECT_EQ(Content(L"docs\\new.txt"), std::string(70000, 'n'));
    EXPECT_EQ(Content(L"docs\\a.txt"), std::string(3000, 'a'));
    EXPECT_EQ(m_archive->Comment().size(), 12u);
    EXPECT_EQ(m_driver.openStreams, 1);
}

TEST_F(Transactions, RewritesWhatIsMoreThanAnAddition) {
    const struct {
        const char* what;
        std::function<Status(ZipArchive&)> change;
        bool resizable;
        const wchar_t* listing;
    } cases[] = {
        {"add and delete",
         [](ZipArchive& a) {
             AddEntry(a, L"n.txt", "n");
             return a.Delete(L"top.txt");
         },
         true, L"docs\\ docs\\a.txt docs\\b.txt n.txt"},
        {"add and rename",
         [](ZipArchive& a) {
             AddEntry(a, L"n.txt", "n");
             return a.Rename(L"top.txt", L"t.txt", 0);
         },
         true, L"docs\\ docs\\a.txt docs\\b.txt n.txt t.txt"},
        {"replace",
         [](ZipArchive& a) {
             ByteStream* stream = nullptr;
             EntryInfo info;
             const Status opened =
                 a.Open(L"top.txt", kOpenCreateNew | kOpenReplace | kOpenWrite, &info, nullptr, &stream);
             if (opened != kOk) return opened;
             Status error = kOk;
             stream->Write("new top", 7, &error);
             return a.CloseStream(stream);
         },
         true, L"docs\\ docs\\a.txt docs\\b.txt top.txt"},
        {"add, driver cannot cut files", [](ZipArchive& a) { return AddEntry(a, L"n.txt", "n"); }, false,
         L"docs\\ docs\\a.txt docs\\b.txt n.txt top.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_driver.canResize = c.resizable;
        ASSERT_EQ(Load(BuildStandard()), kOk);
        m_driver.replacements = 0;
        ASSERT_EQ(m_archive->BeginUpdate(), kOk);
        ASSERT_EQ(c.change(*m_archive), kOk);
        ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
        EXPECT_EQ(m_driver.replacements, 1);
        ASSERT_EQ(Remount(), kOk);
        EXPECT_EQ(Joined(ListAll(*m_archive)), c.listing);
        EXPECT_TRUE(NoTemporaryFiles());
    }
}

TEST_F(Transactions, AnAppendInPlaceStoppedAtAnyStepGivesTheOldOrTheNewArchive) {
    const std::string original = File();
    StepRecorder recorder;
    recorder.driver = &m_driver;
    m_archive->SetCommitStepHook(RecordStep, &recorder);
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    ASSERT_EQ(AddEntry(*m_archive, L"docs\\new.txt", std::string(300000, 'n')), kOk);
    ASSERT_EQ(m_archive->CommitUpdate(true, RecordProgress, &recorder), kOk);
    // Another process's mount while the append runs waits for it instead of reading half a tail.
    EXPECT_EQ(recorder.mountedDuringAppend, 32);
    std::set<int> seen;
    for (const auto& state : recorder.states) {
        seen.insert(state.first);
        SCOPED_TRACE(state.first);
        // What the next mount makes of it.
        MemoryDriver after;
        for (const auto& file : state.second)
            after.Put(file.first, file.second);
        ZipArchive next(kUpdatePath, &after);
        ASSERT_EQ(next.Mount(), kOk);
        EXPECT_TRUE(UndoRecords(after).empty());
        const Bytes bytes = after.Get(kUpdatePath);
        std::string data;
        if (state.first == static_cast<int>(CommitStep::UndoDeleted)) {
            ASSERT_EQ(ReadEntry(next, L"docs\\new.txt", &data), kOk);
            EXPECT_EQ(data, std::string(300000, 'n'));
        } else {
            // Every state before the record goes is undone to the old archive, byte for byte.
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), original);
        }
        ASSERT_EQ(ReadEntry(next, L"docs\\a.txt", &data), kOk);
        EXPECT_EQ(data, std::string(3000, 'a'));
    }
    for (int step = 0; step <= static_cast<int>(CommitStep::UndoDeleted); ++step)
        EXPECT_TRUE(seen.count(step)) << step;
    EXPECT_TRUE(seen.count(100 + 50) && seen.count(100 + 100) && seen.count(100 - 1));
}

TEST_F(Transactions, AnUndoRecordIsOnlyAppliedToTheFileItWasMadeFor) {
    const std::string original = File();
    StepRecorder recorder;
    RecordAnAppend(&recorder);
    DiskState left;
    for (const auto& state : recorder.states)
        if (state.first == static_cast<int>(CommitStep::AppendPartlyDone)) left = state.second;
    ASSERT_FALSE(left.empty());
    ASSERT_TRUE(left.count(kRecordPath));
    // Another program replaced the archive since: the record is set aside, the file stays.
    const std::string other = BuildZip({StoredEntry("other.txt", "other")});
    left[kUpdatePath] = Bytes(other.begin(), other.end());
    MemoryDriver after;
    for (const auto& file : left)
        after.Put(file.first, file.second);
    ZipArchive next(kUpdatePath, &after);
    ASSERT_EQ(next.Mount(), kOk);
    EXPECT_EQ(after.Get(kUpdatePath), Bytes(other.begin(), other.end()));
    EXPECT_TRUE(UndoRecords(after).empty());
    EXPECT_EQ(after.Get(kSetAsidePath), left[kRecordPath]);
    // The mount looked the record up by name: it listed no folder.
    EXPECT_EQ(after.finds, 0);

    // An update of another archive in the folder leaves this archive's record alone; the next
    // mount of its own archive applies it.
    MemoryDriver folder;
    PutStateAt(recorder, CommitStep::TailWritten, &folder);
    const Bytes halfDone = folder.Get(kUpdatePath);
    folder.Put(L"\\dir\\second.zip", BuildZip({StoredEntry("s.txt", "s")}));
    ForgetLeftoverSweeps();
    ZipArchive second(L"\\dir\\second.zip", &folder);
    ASSERT_EQ(second.Mount(), kOk);
    ASSERT_EQ(AddEntry(second, L"t.txt", "t"), kOk);
    EXPECT_EQ(folder.Get(kUpdatePath), halfDone);
    EXPECT_EQ(UndoRecords(folder), std::vector<std::wstring>{kRecordPath});
    ZipArchive own(kUpdatePath, &folder);
    ASSERT_EQ(own.Mount(), kOk);
    EXPECT_TRUE(UndoRecords(folder).empty());
    EXPECT_EQ(folder.Get(kUpdatePath), Bytes(original.begin(), original.end()));
}

TEST_F(Transactions, AnAppliedRecordThatCannotBeDeletedIsNeverAppliedAgain) {
    const std::string original = File();
    StepRecorder recorder;
    RecordAnAppend(&recorder);
    MemoryDriver disk;
    PutStateAt(recorder, CommitStep::TailWritten, &disk);
    // Another program takes the record as soon as the mount has opened it: it can be neither
    // deleted nor opened again.
    disk.failDelete = 32;
    disk.failOpensOf[kRecordPath] = {1, 32};
    ZipArchive first(kUpdatePath, &disk);
    ASSERT_EQ(first.Mount(), kOk);
    EXPECT_EQ(disk.Get(kUpdatePath), Bytes(original.begin(), original.end()));
    // What stays is no record anyone applies again, over whatever the archive holds by then.
    const Bytes left = disk.Get(kRecordPath);
    ASSERT_FALSE(left.empty());
    MemoryDriver alone;
    alone.Put(L"\\r", left);
    ByteStream* stream = nullptr;
    EntryInfo info;
    ASSERT_EQ(alone.Open(L"\\r", kOpenExisting | kOpenRead, &info, nullptr, &stream), kOk);
    UndoFacts facts;
    EXPECT_EQ(ExamineUndoRecord(*stream, int64_t(left.size()), &facts), RecordState::Spoilt);
    alone.CloseStream(stream);
    // The next mount, with the record free again, deletes it.
    disk.failDelete = 0;
    disk.failOpensOf.clear();
    ZipArchive again(kUpdatePath, &disk);
    ASSERT_EQ(again.Mount(), kOk);
    EXPECT_TRUE(UndoRecords(disk).empty());
    EXPECT_EQ(disk.Get(kUpdatePath), Bytes(original.begin(), original.end()));
}

TEST_F(Transactions, ARecordThatFailsACheckIsSetAsideAndNeverApplied) {
    // Records with a valid CRC that would cut or overwrite a file if their fields were trusted.
    const std::string archive = File();
    const size_t tail = archive.find("PK\1\2");
    const std::string victim(9000, 'v');
    // The end of another archive: what a record needs to look whole, and would overwrite t.zip's.
    const std::string other = BuildZip({StoredEntry("o.txt", "other")});
    const std::string otherTail = other.substr(other.find("PK\1\2"));
    const uint32_t anchor = tail < 4096 ? static_cast<uint32_t>(tail) : 4096;
    const uint32_t goodAnchor = CrcOf(archive, tail - anchor, anchor);
    const uint64_t end = tail + otherTail.size();
    const struct {
        const char* what;
        Bytes record;
    } cases[] = {
        {"names another file of the folder",
         PlantedRecord(L"victim.txt", 50 + otherTail.size(), 50, 50, CrcOf(victim, 0, 50), otherTail)},
        {"names a file outside the folder",
         PlantedRecord(L"..\\outside.txt", 50 + otherTail.size(), 50, 50, CrcOf(victim, 0, 50), otherTail)},
        {"has an empty anchor", PlantedRecord(L"t.zip", end, tail, 0, 0, otherTail)},
        {"has a tail at the start of the file",
         PlantedRecord(L"t.zip", otherTail.size(), 0, 0, 0, otherTail)},
        {"has a short anchor",
         PlantedRecord(L"t.zip", end, tail, 16, CrcOf(archive, tail - 16, 16), otherTail)},
        {"has another anchor", PlantedRecord(L"t.zip", end, tail, anchor, goodAnchor ^ 1, otherTail)},
        {"has a tail that is no archive's end",
         PlantedRecord(L"t.zip", tail + 4000, tail, anchor, goodAnchor, std::string(4000, 'x'))},
        {"describes a longer head than the file has",
         PlantedRecord(L"t.zip", archive.size() + 200 + otherTail.size(), archive.size() + 200, anchor,
                       goodAnchor, otherTail)},
    };
    for (const auto& c : cases)
        [&] {
            SCOPED_TRACE(c.what);
            MemoryDriver disk;
            disk.Put(kUpdatePath, archive);
            disk.Put(L"\\dir\\victim.txt", victim);
            disk.Put(L"\\outside.txt", victim);
            disk.Put(kRecordPath, c.record);
            ZipArchive next(kUpdatePath, &disk);
            ASSERT_EQ(next.Mount(), kOk);
            // An ordinary update next to it.
            ASSERT_EQ(AddEntry(next, L"n.txt", "n"), kOk);
            EXPECT_EQ(disk.Get(L"\\dir\\victim.txt"), Bytes(victim.begin(), victim.end()));
            EXPECT_EQ(disk.Get(L"\\outside.txt"), Bytes(victim.begin(), victim.end()));
            EXPECT_EQ(disk.Get(kSetAsidePath), c.record);
            EXPECT_TRUE(UndoRecords(disk).empty());
            std::string data;
            ASSERT_EQ(ReadEntry(next, L"docs\\a.txt", &data), kOk);
            EXPECT_EQ(data, std::string(3000, 'a'));
            ASSERT_EQ(ReadEntry(next, L"n.txt", &data), kOk);
        }();
}

TEST_F(Transactions, AFileOfTheRecordsNameThatIsNoRecordStaysAsItIs) {
    // Not ours: left alone, and the update that only adds entries rewrites instead.
    const std::string mine = "my own notes about t.zip";
    m_driver.Put(kRecordPath, mine);
    ASSERT_EQ(Remount(), kOk);
    m_driver.replacements = 0;
    ASSERT_EQ(AddEntry(*m_archive, L"n.txt", "n"), kOk);
    EXPECT_EQ(m_driver.replacements, 1);
    EXPECT_EQ(m_driver.Get(kRecordPath), Bytes(mine.begin(), mine.end()));
    ASSERT_EQ(Remount(), kOk);
    EXPECT_EQ(Content(L"n.txt"), "n");
}

TEST_F(Transactions, ARecordLeftBehindAfterTheCommitNeverUndoesIt) {
    // From the commit point on, another program holds the undo record: it can be neither deleted
    // nor opened. The commit succeeded, so the next mount must keep the new entry.
    struct Holder {
        MemoryDriver* driver;
        static void Step(CommitStep step, void* data) {
            if (step != CommitStep::BeforeUndoDelete) return;
            auto* holder = static_cast<Holder*>(data);
            holder->driver->failDelete = 32;
            holder->driver->failOpenExisting = 32;
        }
    } holder{&m_driver};
    m_archive->SetCommitStepHook(Holder::Step, &holder);
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    ASSERT_EQ(AddEntry(*m_archive, L"new.txt", "new"), kOk);
    ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
    m_driver.failDelete = m_driver.failOpenExisting = 0;
    m_archive->SetCommitStepHook(nullptr, nullptr);
    EXPECT_EQ(m_driver.replacements, 0);
    EXPECT_EQ(UndoRecords(m_driver).size(), 1u);
    ASSERT_EQ(Remount(), kOk);
    EXPECT_EQ(Content(L"new.txt"), "new");
    EXPECT_TRUE(UndoRecords(m_driver).empty());
}

TEST_F(Transactions, AFullDiskOrAWriteErrorDuringAnAppendRestoresTheArchive) {
    const std::string before = Snapshot();
    const std::string file = File();
    const auto update = [&] {
        Status status = m_archive->BeginUpdate();
        if (status == kOk) status = AddEntry(*m_archive, L"docs\\c.txt", std::string(5000, 'c'));
        if (status == kOk) status = AddEntry(*m_archive, L"d.txt", std::string(300, 'd'));
        if (!m_archive->InUpdate()) return status;
        const Status committed = m_archive->CommitUpdate(status == kOk, nullptr, nullptr);
        return status != kOk ? status : committed;
    };
    const auto expectOld = [&] {
        EXPECT_EQ(File(), file);
        EXPECT_TRUE(NoTemporaryFiles());
        EXPECT_EQ(m_driver.replacements, 0);
    };
    // A disk that fills up: the old tail goes back at once (cutting the file makes the room).
    bool succeeded = false;
    for (int64_t room = 0; !succeeded && room < 40000; room += 61) {
        SCOPED_TRACE(room);
        ASSERT_EQ(Load(file), kOk);
        m_driver.replacements = 0;
        m_driver.capacity = m_driver.UsedBytes() + room;
        const Status status = update();
        m_driver.capacity = -1;
        if (status == kOk) {
            succeeded = true;
            break;
        }
        EXPECT_EQ(status, 112u);
        EXPECT_TRUE(m_archive->IsMounted());
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(m_driver.openStreams, 1);
        expectOld();
    }
    EXPECT_TRUE(succeeded);
    // Writes that fail for good: the record stays, and the next mount puts the old tail back.
    succeeded = false;
    for (int64_t budget = 0; !succeeded && budget < 40000; budget += 97) {
        SCOPED_TRACE(budget);
        ASSERT_EQ(Load(file), kOk);
        m_driver.writeBudget = budget;
        const Status status = update();
        m_driver.writeBudget = -1;
        if (status == kOk) {
            succeeded = true;
            break;
        }
        ASSERT_EQ(Remount(), kOk);
        EXPECT_EQ(Snapshot(), before);
        expectOld();
    }
    EXPECT_TRUE(succeeded);
    // Cutting the archive fails, flushing it fails (the undo record's flush passes), or spoiling
    // the record at the end does not reach the disk: restored at once, or by the next mount when
    // the flushes of the restore fail too.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        ASSERT_EQ(Load(file), kOk);
        (which ? m_driver.failFlush : m_driver.failResize) = 29;
        m_driver.flushesToPass = which;
        EXPECT_EQ(update(), 29u);
        m_driver.failFlush = m_driver.failResize = 0;
        m_driver.flushesToPass = 0;
        if (!m_archive->IsMounted()) {
            ASSERT_EQ(Remount(), kOk);
        }
        EXPECT_EQ(Snapshot(), before);
        expectOld();
    }
}

TEST_F(Transactions, NestedUpdatesCommitOnceAtTheOutermostLevel) {
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    ASSERT_EQ(AddEntry(*m_archive, L"docs\\new.txt", "new"), kOk);
    ASSERT_EQ(m_archive->Delete(L"docs\\b.txt"), kOk);
    ASSERT_EQ(m_archive->Rename(L"top.txt", L"renamed.txt", 0), kOk);
    EXPECT_EQ(m_driver.replacements, 0);
    ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
    EXPECT_EQ(m_driver.replacements, 1);
    EXPECT_TRUE(NoTemporaryFiles());
    ASSERT_EQ(Remount(), kOk);
    EXPECT_EQ(Joined(ListAll(*m_archive)), L"docs\\ docs\\a.txt docs\\new.txt renamed.txt");
    EXPECT_EQ(Content(L"docs\\new.txt"), "new");
    EXPECT_EQ(Content(L"renamed.txt"), "top level");
    EXPECT_EQ(Content(L"docs\\a.txt"), std::string(3000, 'a'));
}

TEST_F(Transactions, RollbackRestoresTheArchiveExactly) {
    const std::string before = Snapshot();
    const std::string file = File();
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    ASSERT_EQ(AddEntry(*m_archive, L"new.txt", "new"), kOk);
    ASSERT_EQ(m_archive->Delete(L"top.txt"), kOk);
    ASSERT_EQ(m_archive->Rename(L"docs", L"papers", 0), kOk);
    EXPECT_NE(Snapshot(), before);
    EXPECT_EQ(m_archive->CommitUpdate(false, nullptr, nullptr), kOk);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(File(), file);
    EXPECT_TRUE(NoTemporaryFiles());
    EXPECT_EQ(Content(L"top.txt"), "top level");
}

TEST_F(Transactions, AFailedStepFailsTheWholeUpdate) {
    const std::string before = Snapshot();
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    ASSERT_EQ(AddEntry(*m_archive, L"one.txt", "1"), kOk);
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    ASSERT_EQ(m_archive->CommitUpdate(false, nullptr, nullptr), kOk); // an inner step failed
    EXPECT_EQ(m_archive->BeginUpdate(), ZIP_E_UPDATE_FAILED);
    EXPECT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), ZIP_E_UPDATE_FAILED);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(m_driver.replacements, 0);
}

TEST_F(Transactions, EveryFailureDuringACommitLeavesTheOldArchive) {
    const std::string before = Snapshot();
    const std::string file = File();
    // Write budgets from nothing up to enough: each failure point of the update and its commit.
    bool succeeded = false;
    for (int64_t budget = 0; !succeeded && budget < 20000; budget += 97) {
        ASSERT_EQ(Load(file), kOk);
        m_driver.writeBudget = budget;
        Status status = m_archive->BeginUpdate();
        if (status == kOk) status = AddEntry(*m_archive, L"docs\\c.txt", std::string(5000, 'c'));
        if (status == kOk) status = m_archive->Rename(L"top.txt", L"moved.txt", 0);
        m_driver.writeBudget = -1;
        if (m_archive->InUpdate()) {
            const Status committed = m_archive->CommitUpdate(status == kOk, nullptr, nullptr);
            if (status == kOk) status = committed;
        }
        if (status == kOk) {
            succeeded = true;
            break;
        }
        SCOPED_TRACE(budget);
        EXPECT_EQ(File(), file);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(NoTemporaryFiles());
        EXPECT_EQ(m_driver.openStreams, 1); // the archive file only
    }
    EXPECT_TRUE(succeeded);
}

TEST_F(Transactions, WritesSixtyFourBitEndRecordsOnlyFrom65535Records) {
    // A rewrite: a folder with entries below it takes no record; an empty one does until something
    // goes in.
    m_driver.canResize = false;
    std::vector<RawEntry> entries;
    for (int i = 0; i < 65531; ++i)
        entries.push_back(StoredEntry("n" + std::to_string(i), ""));
    entries.push_back(StoredEntry("full/", ""));
    entries.push_back(StoredEntry("full/x", ""));
    entries.push_back(StoredEntry("empty/", ""));
    const std::string original = BuildZip(entries);
    ASSERT_EQ(Load(original), kOk); // 65,533 records once full/ is implied
    const auto endRecord = [&] {
        const std::string file = File();
        const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
        const size_t end = file.rfind("PK\5\6");
        const bool zip64 =
            end >= 76 && file.compare(end - 20, 4, "PK\6\7") == 0 && file.compare(end - 76, 4, "PK\6\6") == 0;
        return std::make_pair(Get16(bytes + end + 10), zip64 ? Get64(bytes + end - 76 + 32) : 0);
    };
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    EXPECT_EQ(AddEntry(*m_archive, L"empty\\in.txt", "in"), kOk); // empty\ loses its record
    EXPECT_EQ(AddEntry(*m_archive, L"one.txt", "1"), kOk);
    ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
    EXPECT_EQ(endRecord(), std::make_pair(uint16_t(65534), uint64_t(0)));

    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    EXPECT_EQ(AddEntry(*m_archive, L"two.txt", "2"), kOk);
    EXPECT_EQ(AddFolder(*m_archive, L"folder"), kOk);
    EXPECT_EQ(AddEntry(*m_archive, L"full\\y", "y"), kOk);
    ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
    EXPECT_EQ(endRecord(), std::make_pair(uint16_t(0xFFFF), uint64_t(65537)));
    ASSERT_EQ(Remount(), kOk);
    EXPECT_EQ(m_archive->EntryCount(), 65539u); // the implied folders count as entries
    EXPECT_EQ(Content(L"one.txt"), "1");
    EXPECT_EQ(Content(L"full\\y"), "y");
    EXPECT_EQ(Content(L"empty\\in.txt"), "in");

    // An append in place keeps every record of the file (full/ and empty/ too): 65,535 of them
    // need the 64-bit records.
    m_driver.canResize = true;
    ASSERT_EQ(Load(original), kOk);
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    EXPECT_EQ(AddEntry(*m_archive, L"empty\\in.txt", "in"), kOk);
    ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
    EXPECT_EQ(endRecord(), std::make_pair(uint16_t(0xFFFF), uint64_t(65535)));
    ASSERT_EQ(Remount(), kOk);
    EXPECT_EQ(Content(L"empty\\in.txt"), "in");
    EXPECT_EQ(Content(L"full\\x"), "");
}

TEST_F(Transactions, IdsAreUniqueAndKeptForTheWholeMount) {
    // New entries sit at offsets of the temporary file that old entries have in the old one; ids
    // must not follow offsets, and an entry keeps its id through commits, renames and discards.
    ASSERT_EQ(Load(BuildZip({StoredEntry("a.txt", "x"), StoredEntry("d/b.txt", "y")})), kOk);
    m_archive->SetCompressionLevel(0);
    const auto ids = [&] {
        std::map<std::wstring, uint32_t> byName;
        for (const std::wstring& name : ListAll(*m_archive)) {
            EntryInfo info;
            EXPECT_EQ(m_archive->GetInfo(name.c_str(), nullptr, &info), kOk);
            byName[name] = info.id;
        }
        return byName;
    };
    const auto unique = [](const std::map<std::wstring, uint32_t>& byName) {
        std::set<uint32_t> seen;
        for (const auto& [name, id] : byName)
            if (id == 0 || !seen.insert(id).second) return false;
        return true;
    };
    const auto before = ids();
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    ASSERT_EQ(AddEntry(*m_archive, L"c.txt", "z"), kOk); // same sizes as a.txt, first in the file
    ASSERT_EQ(AddEntry(*m_archive, L"d\\e.txt", "w"), kOk);
    ASSERT_EQ(AddFolder(*m_archive, L"g"), kOk);
    const auto during = ids();
    EXPECT_TRUE(unique(during)) << Snapshot();
    ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
    EXPECT_EQ(ids(), during) << Snapshot();
    for (const auto& [name, id] : before)
        EXPECT_EQ(during.at(name), id) << Narrow(name);

    ASSERT_EQ(m_archive->Rename(L"d", L"q", 0), kOk);
    auto renamed = ids();
    EXPECT_EQ(renamed.at(L"q\\b.txt"), during.at(L"d\\b.txt"));
    EXPECT_EQ(renamed.at(L"q\\"), during.at(L"d\\"));

    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    ASSERT_EQ(m_archive->Delete(L"a.txt"), kOk);
    ASSERT_EQ(AddEntry(*m_archive, L"n.txt", "n"), kOk);
    ASSERT_EQ(m_archive->CommitUpdate(false, nullptr, nullptr), kOk);
    EXPECT_EQ(ids(), renamed) << Snapshot();
}

TEST_F(Transactions, AReplacedEntryGoesOnlyWhenItsSuccessorIsFinished) {
    ASSERT_EQ(Load(BuildZip({StoredEntry("a.txt", "old"), StoredEntry("b.txt", "bee")})), kOk);
    EntryInfo before;
    ASSERT_EQ(m_archive->GetInfo(L"a.txt", nullptr, &before), kOk);
    const auto create = [&](const wchar_t* name, uint32_t extra, ByteStream** stream) {
        EntryInfo info;
        info.mask = kInfoAttributes | kInfoTime | kInfoSizes;
        info.dosTime = kSomeDosTime;
        info.size = 3;
        return m_archive->Open(name, kOpenCreateNew | kOpenWrite | extra, &info, nullptr, stream);
    };
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    ByteStream* stream = nullptr;
    EXPECT_EQ(create(L"a.txt", 0, &stream), kErrFileExists);
    // Aborted: the old entry stays, and so does everything else of the update.
    ASSERT_EQ(create(L"a.txt", kOpenReplace, &stream), kOk);
    Status error = kOk;
    ASSERT_EQ(stream->Write("new", 3, &error), 3u);
    EXPECT_EQ(Content(L"a.txt"), "old"); // readable while its successor is written
    ASSERT_EQ(m_archive->AbortStream(stream), kOk);
    ASSERT_EQ(AddEntry(*m_archive, L"c.txt", "sea"), kOk);
    // A new entry that is aborted leaves no name behind.
    ASSERT_EQ(create(L"d.txt", 0, &stream), kOk);
    ASSERT_EQ(m_archive->AbortStream(stream), kOk);
    ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
    EXPECT_EQ(Joined(ListAll(*m_archive)), L"a.txt b.txt c.txt");
    EXPECT_EQ(Content(L"a.txt"), "old");

    ASSERT_EQ(create(L"a.txt", kOpenReplace, &stream), kOk);
    ASSERT_EQ(stream->Write("new", 3, &error), 3u);
    ASSERT_EQ(m_archive->CloseStream(stream), kOk);
    EXPECT_EQ(Joined(ListAll(*m_archive)), L"a.txt b.txt c.txt");
    EXPECT_EQ(Content(L"a.txt"), "new");
    EntryInfo after;
    ASSERT_EQ(m_archive->GetInfo(L"a.txt", nullptr, &after), kOk);
    EXPECT_EQ(after.id, before.id);
    ASSERT_EQ(Remount(), kOk);
    EXPECT_EQ(Content(L"a.txt"), "new");
    EXPECT_EQ(Content(L"c.txt"), "sea");
}

TEST_F(Transactions, AFolderPathNeverNamesAFile) {
    EXPECT_EQ(m_archive->Delete(L"top.txt\\"), ZIP_E_KIND_MISMATCH);
    EXPECT_EQ(m_archive->Rename(L"top.txt\\", L"x", 0), ZIP_E_KIND_MISMATCH);
    EXPECT_EQ(Content(L"top.txt"), "top level");
    ASSERT_EQ(AddFolder(*m_archive, L"empty"), kOk);
    EXPECT_EQ(m_archive->Rename(L"empty\\", L"vacant", 0), kOk);
    EXPECT_EQ(m_archive->Delete(L"vacant\\"), kOk);
    EXPECT_EQ(m_archive->Delete(L"docs\\"), kErrFolderNotEmpty);
}

TEST_F(Transactions, ANegativeProgressAnswerStopsTheCommit) {
    const std::string file = File();
    for (int stopAt : {10, 60}) {
        ASSERT_EQ(m_archive->BeginUpdate(), kOk);
        ASSERT_EQ(m_archive->Delete(L"docs\\b.txt"), kOk);
        std::vector<int> seen;
        auto progress = [](int percent, void* data) {
            auto* state = static_cast<std::pair<std::vector<int>*, int>*>(data);
            state->first->push_back(percent);
            return percent >= state->second ? -1 : 1;
        };
        std::pair<std::vector<int>*, int> state(&seen, stopAt);
        EXPECT_EQ(m_archive->CommitUpdate(true, progress, &state), ZIP_E_ABORTED);
        EXPECT_EQ(File(), file);
        EXPECT_TRUE(NoTemporaryFiles());
        EXPECT_EQ(seen.back(), -1);
        EXPECT_EQ(Content(L"docs\\b.txt"), "bee");
    }
}

TEST_F(Transactions, ReportsProgressThroughBothPasses) {
    std::vector<int> seen;
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    ASSERT_EQ(m_archive->CommitUpdate(
                  true,
                  [](int percent, void* data) {
                      static_cast<std::vector<int>*>(data)->push_back(percent);
                      return 1;
                  },
                  &seen),
              kOk);
    // Four entries (docs\ included) in each pass, then the end.
    EXPECT_EQ(seen, (std::vector<int>{12, 25, 37, 50, 62, 75, 87, 100, -1}));
}

TEST_F(Transactions, RefusesConflictingChanges) {
    const struct {
        const char* what;
        std::function<Status(ZipArchive&)> step;
        Status status;
    } cases[] = {
        {"delete a folder with entries", [](ZipArchive& a) { return a.Delete(L"docs"); }, kErrFolderNotEmpty},
        {"delete a missing entry", [](ZipArchive& a) { return a.Delete(L"nothing"); }, kErrFileNotFound},
        {"rename onto an entry", [](ZipArchive& a) { return a.Rename(L"docs\\a.txt", L"b.txt", 0); },
         kErrFileExists},
        {"rename onto a folder", [](ZipArchive& a) { return a.Rename(L"top.txt", L"docs", 0); },
         kErrFileExists},
        {"rename to a path", [](ZipArchive& a) { return a.Rename(L"top.txt", L"x\\y", 0); }, kErrBadName},
        {"rename to ..", [](ZipArchive& a) { return a.Rename(L"top.txt", L"..", 0); }, kErrBadName},
        {"create in a missing folder", [](ZipArchive& a) { return AddEntry(a, L"none\\x.txt", "x"); },
         kErrPathNotFound},
        {"create an existing file", [](ZipArchive& a) { return AddEntry(a, L"TOP.TXT", "x"); },
         kErrFileExists},
        {"create a file where a folder is", [](ZipArchive& a) { return AddEntry(a, L"docs", "x"); },
         ZIP_E_KIND_MISMATCH},
        {"create an unsafe name", [](ZipArchive& a) { return AddEntry(a, L"..\\x.txt", "x"); }, kErrBadName},
        {"create with a colon", [](ZipArchive& a) { return AddEntry(a, L"x:y", "x"); }, kErrBadName},
        // Names Win32 would take for a device or for another name.
        {"create a device", [](ZipArchive& a) { return AddEntry(a, L"docs\\NUL.txt", "x"); }, kErrBadName},
        {"create a folder of a device", [](ZipArchive& a) { return AddFolder(a, L"com7"); }, kErrBadName},
        {"create with a trailing dot", [](ZipArchive& a) { return AddEntry(a, L"top.txt.", "x"); },
         kErrBadName},
        {"create with a trailing space", [](ZipArchive& a) { return AddFolder(a, L"docs "); }, kErrBadName},
        {"create with a wildcard", [](ZipArchive& a) { return AddEntry(a, L"a*b", "x"); }, kErrBadName},
        {"rename to a device", [](ZipArchive& a) { return a.Rename(L"top.txt", L"conout$", 0); },
         kErrBadName},
        {"rename with a quote", [](ZipArchive& a) { return a.Rename(L"docs", L"\"docs\"", 0); }, kErrBadName},
        {"create nothing", [](ZipArchive& a) { return AddEntry(a, L"", "x"); }, ZIP_E_EMPTY_NAME},
    };
    const std::string before = Snapshot();
    for (const auto& c : cases) {
        EXPECT_EQ(c.step(*m_archive), c.status) << c.what;
        EXPECT_EQ(Snapshot(), before) << c.what;
        EXPECT_FALSE(m_archive->InUpdate()) << c.what;
    }
    EntryInfo info;
    info.mask = kInfoAttributes;
    EXPECT_EQ(m_archive->Open(L"top.txt", kOpenCreateNew | kOpenWrite, &info, nullptr, nullptr),
              kErrFileExists);
    EXPECT_EQ(info.size, 9u); // the existing entry's info
}

TEST_F(Transactions, IsBusyWhileAnEntryIsWritten) {
    ByteStream* stream = nullptr;
    EntryInfo info;
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    ASSERT_EQ(AddEntry(*m_archive, L"written.txt", "in this update"), kOk);
    ASSERT_EQ(m_archive->Open(L"open.txt", kOpenCreateNew | kOpenWrite, &info, nullptr, &stream), kOk);
    EXPECT_EQ(m_archive->Delete(L"top.txt"), ZIP_E_BUSY);
    EXPECT_EQ(m_archive->Rename(L"top.txt", L"x", 0), ZIP_E_BUSY);
    EXPECT_EQ(AddEntry(*m_archive, L"other.txt", "x"), ZIP_E_BUSY);
    ASSERT_EQ(m_archive->CloseStream(stream), kOk);
    // Until the commit, an entry of this update is in the temporary file only.
    std::string data;
    EXPECT_EQ(ReadEntry(*m_archive, L"written.txt", &data), ZIP_E_BUSY);
    EXPECT_EQ(m_archive->Rename(L"written.txt", L"w.txt", 0), ZIP_E_BUSY);
    EXPECT_EQ(ReadEntry(*m_archive, L"top.txt", &data), kOk); // old entries read as before
    ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
    EXPECT_EQ(Content(L"written.txt"), "in this update");
}

TEST_F(Transactions, AnEnumerationGoesOnAfterTheTableChanged) {
    FindHandle* find = nullptr;
    ASSERT_EQ(m_archive->FindFirst(L"docs", 0, &find), kOk);
    wchar_t name[64];
    EntryInfo info;
    ASSERT_EQ(m_archive->FindNext(find, name, 64, &info), kOk);
    EXPECT_STREQ(name, L"a.txt");
    ASSERT_EQ(AddEntry(*m_archive, L"docs\\b0.txt", "inserted after a.txt"), kOk);
    ASSERT_EQ(m_archive->Delete(L"docs\\b.txt"), kOk);
    ASSERT_EQ(m_archive->FindNext(find, name, 64, &info), kOk);
    EXPECT_STREQ(name, L"b0.txt");
    EXPECT_EQ(m_archive->FindNext(find, name, 64, &info), ZIP_E_NO_MORE);
    EXPECT_EQ(m_archive->FindClose(find), kOk);
}

TEST_F(Transactions, AReaderOfTheReplacedFileFailsInsteadOfReadingTheNewOne) {
    ByteStream* stream = nullptr;
    ASSERT_EQ(m_archive->Open(L"docs\\a.txt", kOpenExisting, nullptr, nullptr, &stream), kOk);
    char buffer[100];
    ASSERT_EQ(stream->Read(buffer, sizeof(buffer)), 100);
    ASSERT_EQ(m_archive->Delete(L"docs\\b.txt"), kOk);
    EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), -1);
    EXPECT_EQ(m_archive->CloseStream(stream), kErrReadFault);
    EXPECT_EQ(Content(L"docs\\a.txt"), std::string(3000, 'a'));
}

TEST_F(Transactions, RenamingAFolderMovesItsSubtree) {
    ASSERT_EQ(m_archive->Rename(L"docs", L"Zeta", 0), kOk);
    EXPECT_EQ(Joined(ListAll(*m_archive)), L"top.txt Zeta\\ Zeta\\a.txt Zeta\\b.txt");
    const std::string file = File();
    // The new names are in both the local and the central headers; the old ones are gone.
    size_t count = 0;
    for (size_t at = file.find("Zeta/a.txt"); at != std::string::npos; at = file.find("Zeta/a.txt", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(file.find("docs/"), std::string::npos);
    ASSERT_EQ(Remount(), kOk);
    EXPECT_EQ(Content(L"Zeta\\b.txt"), "bee");
}

TEST_F(Transactions, KeepsWhatItDoesNotChange) {
    // A name that no code page maps back to its bytes, a 12-byte data descriptor, an extra field
    // and the archive comment must all come through a rewrite unchanged.
    RawEntry odd = StoredEntry("a_odd\xff\xfe.bin", "odd");
    odd.flags = 0x0800; // not UTF-8 at all: read as replacement characters
    RawEntry streamed = DeflatedEntry("b_streamed.txt", std::string(2000, 's'));
    streamed.descriptor = true;
    streamed.descriptorSignature = false;
    RawEntry extra = StoredEntry("c_extra.txt", "e");
    extra.extra = std::string("\x55\x54\x05\x00\x01\x02\x03\x04\x05", 9);
    // Descriptors with 8-byte sizes (zip64 block in the local header), with and without signature,
    // and a 12-byte one whose CRC field looks like the signature.
    RawEntry zip64 = DeflatedEntry("d_zip64.txt", std::string(3000, 'z'));
    zip64.descriptor = zip64.zip64Descriptor = true;
    RawEntry zip64Bare = zip64;
    zip64Bare.name = "e_zip64_bare.txt";
    zip64Bare.descriptorSignature = false;
    RawEntry lookalike = StoredEntry("b_x_lookalike.bin", "crc");
    lookalike.crc = 0x08074B50; // stored as given: only copied here, never read
    lookalike.descriptor = true;
    lookalike.descriptorSignature = false;
    ArchiveShape shape;
    shape.comment = "the comment";
    const std::string original = BuildZip({odd, streamed, lookalike, extra, zip64, zip64Bare}, shape);
    ASSERT_EQ(Load(original), kOk);
    ASSERT_EQ(AddEntry(*m_archive, L"added.txt", "added"), kOk);
    const std::string file = File();
    // The new archive holds the new entry first, then the old entries' bytes as they were.
    const size_t oldData = original.find("PK\1\2");
    EXPECT_NE(file.find(original.substr(0, oldData)), std::string::npos);
    EXPECT_EQ(file.substr(file.size() - shape.comment.size()), shape.comment);
    EXPECT_EQ(file.find("a_odd\xef\xbf\xbd"), std::string::npos);
    ASSERT_EQ(Remount(), kOk);
    EXPECT_EQ(Content(L"b_streamed.txt"), std::string(2000, 's'));
    EXPECT_EQ(Content(L"d_zip64.txt"), std::string(3000, 'z'));
    EXPECT_EQ(Content(L"e_zip64_bare.txt"), std::string(3000, 'z'));
    EXPECT_EQ(m_archive->Comment().size(), shape.comment.size());
}

TEST_F(Transactions, CopiesPrefixedArchivesFromTheRightOffsets) {
    ArchiveShape shape;
    shape.prefix = "JUNK";
    ASSERT_EQ(Load(BuildZip({StoredEntry("a.txt", "alpha"), DeflatedEntry("b.txt", "bravo")}, shape)), kOk);
    ASSERT_EQ(m_archive->Delete(L"a.txt"), kOk);
    ASSERT_EQ(Remount(), kOk);
    EXPECT_EQ(Content(L"b.txt"), "bravo");
}

TEST_F(Transactions, AnAppendThatFallsBackToTheRewriteKeepsThePrefix) {
    // Data in front of the archive (offsets counting it) is copied by the rewrite; the append's
    // ways back to the rewrite (files that cannot be cut, an undo record that cannot be made) must
    // not forget it.
    ArchiveShape shape;
    shape.prefix = "STUB-PROGRAM";
    shape.offsetsCountPrefix = true;
    for (const bool cannotCut : {true, false}) {
        SCOPED_TRACE(cannotCut);
        m_driver.canResize = !cannotCut;
        ASSERT_EQ(Load(BuildZip({StoredEntry("a.txt", "alpha")}, shape)), kOk);
        m_driver.replacements = 0;
        ASSERT_EQ(m_archive->BeginUpdate(), kOk);
        ASSERT_EQ(AddEntry(*m_archive, L"n.txt", "new"), kOk);
        if (!cannotCut) m_driver.failCreate = 5; // the undo record
        ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
        m_driver.failCreate = 0;
        EXPECT_EQ(m_driver.replacements, 1);
        EXPECT_EQ(File().substr(0, 12), "STUB-PROGRAM");
        ASSERT_EQ(Remount(), kOk);
        EXPECT_EQ(Content(L"a.txt"), "alpha");
        EXPECT_EQ(Content(L"n.txt"), "new");
    }
}

TEST_F(Transactions, NeverCopiesWhatIsNoLocalHeader) {
    RawEntry wrong = StoredEntry("wrong.txt", "w");
    wrong.storedOffset = 41; // one byte into its own local header, which a.txt ends before
    const std::string file = BuildZip({StoredEntry("a.txt", "alpha"), wrong});
    ASSERT_EQ(Load(file), kOk);
    EXPECT_EQ(AddEntry(*m_archive, L"new.txt", "n"), ZIP_E_STRUCTURE);
    EXPECT_EQ(File(), file);
    EXPECT_TRUE(NoTemporaryFiles());
    std::string data;
    EXPECT_EQ(ReadEntry(*m_archive, L"wrong.txt", &data), ZIP_E_STRUCTURE);
}

TEST_F(Transactions, WritesFoldersThatLostTheirContentAndDropsImpliedOnes) {
    ASSERT_EQ(Load(BuildZip({StoredEntry("a/b/c.txt", "c"), StoredEntry("a/d.txt", "d"),
                             StoredEntry("e/", ""), StoredEntry("f/", ""), StoredEntry("f/x.txt", "x")})),
              kOk);
    ASSERT_EQ(m_archive->Delete(L"a\\b\\c.txt"), kOk);
    const std::string file = File();
    // a\b\ is written as a folder of its own, with no time; e\ survives; f\ and a\ are implied.
    EXPECT_NE(file.find("a/b/"), std::string::npos);
    EXPECT_NE(file.find("e/"), std::string::npos);
    EXPECT_EQ(file.find("f/P"), std::string::npos);
    size_t headers = 0;
    for (size_t at = file.find("PK\1\2"); at != std::string::npos; at = file.find("PK\1\2", at + 1))
        ++headers;
    EXPECT_EQ(headers, 4u); // a/b/, a/d.txt, e/, f/x.txt
    ASSERT_EQ(Remount(), kOk);
    EntryInfo info;
    ASSERT_EQ(m_archive->GetInfo(L"a\\b", nullptr, &info), kOk);
    EXPECT_EQ(info.attributes, kEntryAttrFolder);
    EXPECT_EQ(info.dosTime, kNoDosTime);
}

TEST_F(Transactions, MarksNamesWrittenInUtf8) {
    const struct {
        uint32_t codePage;
        const wchar_t* name;
        std::string stored;
        bool utf8;
    } cases[] = {
        {kCodePageOem, L"\u00e9.txt", "\x82.txt", false},        // é is in OEM 437
        {kCodePageOem, L"\u4e2d.txt", "\xe4\xb8\xad.txt", true}, // 中 is not: UTF-8 instead of '?'
        {kCodePageUtf8, L"\u00e9.txt", "\xc3\xa9.txt", true},
        {kCodePageAnsi, L"\u00e9.txt", "\xe9.txt", false}, // ANSI 1252
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Load(""), kOk);
        m_archive->SetCodePage(c.codePage);
        ASSERT_EQ(AddEntry(*m_archive, c.name, "x"), kOk);
        const std::string file = File();
        const size_t central = file.find("PK\1\2");
        ASSERT_NE(central, std::string::npos);
        const uint16_t flags = Get16(reinterpret_cast<const uint8_t*>(file.data()) + central + 8);
        EXPECT_EQ((flags & 0x0800) != 0, c.utf8) << c.codePage;
        EXPECT_EQ(file.substr(central + 46, c.stored.size()), c.stored) << c.codePage;
        EXPECT_EQ(Joined(ListAll(*m_archive)), c.name);
    }
}

} // namespace
