// The archive file around the updates: made by the first commit, replaced by every other one
// (waiting for a program that holds it), read again afterwards, with the data in front of the
// first entry kept and the temporary files of ended processes cleared away.
#include "archive/LeftoverSweep.h"
#include "archive/TemporaryName.h"
#include "archive/ZipArchive.h"
#include "archive/ZipRecords.h"
#include "support/ArchiveHelpers.h"
#include "support/MemoryDriver.h"
#include "support/UpdateFixture.h"
#include "support/ZipBuilder.h"
#include "vshell/Types.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace zip;
using namespace ziptest;

namespace {

// Every central header of `file` points at a local header where it says, counting from the
// start of the file, and the end record's directory offset is where the directory is.
bool OffsetsCountFromTheStart(const std::string& file) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    const size_t end = file.rfind("PK\5\6");
    if (end == std::string::npos) return false;
    const uint32_t count = Get16(bytes + end + 10);
    size_t at = Get32(bytes + end + 16);
    for (uint32_t i = 0; i < count; ++i) {
        if (file.compare(at, 4, "PK\1\2") != 0) return false;
        if (file.compare(Get32(bytes + at + 42), 4, "PK\3\4") != 0) return false;
        at += 46 + Get16(bytes + at + 28) + Get16(bytes + at + 30) + Get16(bytes + at + 32);
    }
    return at == end;
}

class ArchiveFiles : public UpdateFixture {};

TEST_F(ArchiveFiles, AFailedReplacementLeavesTheOldArchive) {
    const std::string before = Snapshot();
    const std::string file = File();
    m_driver.failReplace = 5;
    EXPECT_EQ(m_archive->Delete(L"top.txt"), 5u);
    EXPECT_EQ(File(), file);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(NoTemporaryFiles());
    EXPECT_EQ(Content(L"top.txt"), "top level");
}

TEST_F(ArchiveFiles, WaitsForAHeldArchiveBeforeGivingUp) {
    // Another program holding the old file makes the replacement fail for a while: sharing
    // violations and access denied are tried again with growing waits, other failures are not.
    const struct {
        Status failure;
        int failures; // -1: every time
        Status result;
        std::vector<uint32_t> waits;
    } cases[] = {
        {32, 2, kOk, {100, 200}},
        {5, 4, kOk, {100, 200, 300, 400}},
        {32, -1, 32, {100, 200, 300, 400}},
        {112, -1, 112, {}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Load(BuildStandard()), kOk);
        const std::string file = File();
        m_driver.failReplace = c.failure;
        m_driver.replaceFailures = c.failures;
        m_driver.renameAttempts = 0;
        EXPECT_EQ(m_archive->Delete(L"top.txt"), c.result) << c.failure;
        EXPECT_EQ(g_waits, c.waits) << c.failure;
        EXPECT_EQ(m_driver.renameAttempts, static_cast<int>(c.waits.size()) + 1) << c.failure;
        EXPECT_TRUE(NoTemporaryFiles());
        if (c.result != kOk) {
            EXPECT_EQ(File(), file);
            EXPECT_EQ(Content(L"top.txt"), "top level");
        } else {
            EXPECT_EQ(Joined(ListAll(*m_archive)), L"docs\\ docs\\a.txt docs\\b.txt");
        }
    }
}

TEST_F(ArchiveFiles, ACommitThatCannotReadItsNewFileStillSucceeds) {
    // The new archive is in place when opening it again fails: the changes are safe, so the
    // commit succeeds and leaves the archive unmounted.
    m_driver.failOpenExisting = 32;
    EXPECT_EQ(m_archive->Delete(L"top.txt"), kOk);
    EXPECT_FALSE(m_archive->IsMounted());
    EXPECT_EQ(m_driver.openStreams, 0);
    EXPECT_TRUE(NoTemporaryFiles());
    m_driver.failOpenExisting = 0;
    ASSERT_EQ(m_archive->Mount(), kOk);
    EXPECT_EQ(Joined(ListAll(*m_archive)), L"docs\\ docs\\a.txt docs\\b.txt");
}

TEST_F(ArchiveFiles, KeepsTheDataInFrontOfTheArchive) {
    // A self-extractor's stub, larger than one copy buffer; the archive behind it either counts
    // it in its offsets or not. Every rewrite keeps it and writes offsets that count it.
    std::string stub = "MZ stub\n";
    for (int i = 0; stub.size() < 40000; ++i)
        stub += static_cast<char>(i * 7);
    for (bool counted : {false, true}) {
        SCOPED_TRACE(counted);
        ArchiveShape shape;
        shape.prefix = stub;
        shape.offsetsCountPrefix = counted;
        ASSERT_EQ(Load(BuildZip({StoredEntry("a.txt", "alpha"), DeflatedEntry("b.txt", "bravo bravo"),
                                 StoredEntry("c/", "")},
                                shape)),
                  kOk);
        const std::function<Status()> steps[] = {
            [&] { return m_archive->Delete(L"a.txt"); },
            [&] { return AddEntry(*m_archive, L"c\\new.txt", "new"); },
            [&] { return m_archive->Rename(L"b.txt", L"bee.txt", 0); },
        };
        for (const auto& step : steps) {
            ASSERT_EQ(step(), kOk);
            const std::string file = File();
            EXPECT_EQ(file.substr(0, stub.size()), stub);
            EXPECT_TRUE(OffsetsCountFromTheStart(file));
        }
        ASSERT_EQ(Remount(), kOk);
        EXPECT_EQ(Joined(ListAll(*m_archive)), L"bee.txt c\\ c\\new.txt");
        EXPECT_EQ(Content(L"bee.txt"), "bravo bravo");
        EXPECT_EQ(Content(L"c\\new.txt"), "new");
    }
}

TEST_F(ArchiveFiles, MakesANewArchiveOnItsFirstCommit) {
    m_driver.files.clear();
    m_archive = std::make_unique<ZipArchive>(kUpdatePath, &m_driver);
    EXPECT_EQ(m_archive->Mount(), kErrFileNotFound);
    ASSERT_EQ(m_archive->MountOrCreate(), kOk);
    EXPECT_EQ(m_archive->EntryCount(), 0u);
    EXPECT_FALSE(m_driver.Has(kUpdatePath)); // nothing until a commit
    // Nothing is left behind by an update that fails, is rolled back or never committed.
    m_driver.writeBudget = 10;
    EXPECT_EQ(AddEntry(*m_archive, L"x.txt", "x"), 112u);
    m_driver.writeBudget = -1;
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    ASSERT_EQ(AddEntry(*m_archive, L"x.txt", "x"), kOk);
    EXPECT_EQ(m_archive->CommitUpdate(false, nullptr, nullptr), kOk);
    EXPECT_TRUE(m_driver.files.empty());
    EXPECT_EQ(m_archive->EntryCount(), 0u);
    // A file that appeared meanwhile is not ours to replace.
    m_driver.Put(kUpdatePath, "someone else's");
    EXPECT_EQ(AddEntry(*m_archive, L"x.txt", "x"), kErrFileExists);
    EXPECT_EQ(File(), "someone else's");
    EXPECT_TRUE(NoTemporaryFiles());
    m_driver.Delete(kUpdatePath);
    // The first commit that succeeds makes the file.
    ASSERT_EQ(AddFolder(*m_archive, L"f"), kOk);
    ASSERT_EQ(AddEntry(*m_archive, L"f\\x.txt", "x"), kOk);
    ASSERT_EQ(Remount(), kOk);
    EXPECT_EQ(Content(L"f\\x.txt"), "x");
    EXPECT_TRUE(NoTemporaryFiles());
}

TEST_F(ArchiveFiles, NeedsAFreeTemporaryName) {
    // A taken name is passed over for one with another random part.
    m_driver.failCreate = kErrFileExists;
    m_driver.createFailures = 3;
    ASSERT_EQ(m_archive->Delete(L"top.txt"), kOk);
    const std::vector<std::wstring> refused = m_driver.refusedCreates;
    EXPECT_EQ(TemporaryFiles(refused).size(), 3u);
    EXPECT_EQ(std::set<std::wstring>(refused.begin(), refused.end()).size(), 3u);
    EXPECT_TRUE(NoTemporaryFiles());
    // Every name taken: the update gives up after a bounded number of tries, changing nothing.
    const std::string file = File();
    for (const Status taken : {kErrFileExists, Status(183)}) {
        m_driver.failCreate = taken;
        m_driver.createFailures = -1;
        EXPECT_EQ(m_archive->BeginUpdate(), kErrBadName);
        EXPECT_EQ(m_archive->Delete(L"docs\\b.txt"), kErrBadName);
        EXPECT_FALSE(m_archive->InUpdate());
    }
    EXPECT_EQ(File(), file);
    m_driver.failCreate = 0;
    EXPECT_EQ(m_archive->Delete(L"docs\\b.txt"), kOk);
    EXPECT_TRUE(NoTemporaryFiles());
}

TEST_F(ArchiveFiles, TheTemporaryPathMustFitTheDevicePathLimit) {
    // The temporary name is longer than most archive names: a folder that leaves room for the
    // archive may leave none for it.
    const struct {
        size_t folderLength; // with both backslashes
        Status expected;
    } cases[] = {{kMaxPath - kTemporaryNameLength, kOk},
                 {kMaxPath - kTemporaryNameLength + 1, zip::kErrNameTooLong}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folderLength);
        MemoryDriver driver;
        const std::wstring path = L"\\" + std::wstring(c.folderLength - 2, L'd') + L"\\t.zip";
        const std::string original = BuildStandard();
        driver.Put(path, original);
        ZipArchive archive(path.c_str(), &driver);
        ASSERT_EQ(archive.Mount(), kOk);
        EXPECT_EQ(archive.Delete(L"top.txt"), c.expected);
        EXPECT_EQ(driver.files.size(), 1u); // the archive, nothing beside it
        if (c.expected != kOk) {
            EXPECT_EQ(driver.Get(path), Bytes(original.begin(), original.end()));
        }
    }
}

TEST(TemporaryNames, AreParsedInTheirExactFormOnly) {
    const std::wstring good = L"VEXP0000011C-01DD8B3A42F59ABA-9F03C2E1.zip";
    TemporaryName parsed;
    ASSERT_TRUE(ParseTemporaryName(good, &parsed));
    EXPECT_EQ(parsed.owner.pid, 0x11Cu);
    EXPECT_EQ(parsed.owner.started, 0x01DD8B3A42F59ABAull);
    EXPECT_EQ(parsed.random, 0x9F03C2E1u);
    EXPECT_EQ(FormatTemporaryName(parsed), good);
    EXPECT_EQ(good.size(), kTemporaryNameLength);
    const wchar_t* const others[] = {L"VEXP000.zip",
                                     L"VEXP099.zip",
                                     L"vexp0000011C-01DD8B3A42F59ABA-9F03C2E1.zip",
                                     L"VEXP0000011c-01DD8B3A42F59ABA-9F03C2E1.zip", // lower-case digit
                                     L"VEXP0000011C-01DD8B3A42F59ABA-9F03C2E1.ZIP",
                                     L"VEXP11C-01DD8B3A42F59ABA-9F03C2E1.zip",
                                     L"VEXP0000011C-1DD8B3A42F59ABA-9F03C2E1.zip",
                                     L"VEXP0000011C-01DD8B3A42F59ABA-9F03C2E10.zip",
                                     L"VEXP0000011C_01DD8B3A42F59ABA-9F03C2E1.zip",
                                     L"VEXP0000011C-01DD8B3A42F59ABG-9F03C2E1.zip",
                                     L"VEXP0000011C-01DD8B3A42F59ABA-9F03C2E1.zip.zip",
                                     L"VEXP0000011C-01DD8B3A42F59ABA-9F03C2E1.zi",
                                     L" VEXP0000011C-01DD8B3A42F59ABA-9F03C2E1.zip",
                                     L"VEXP0000011C-01DD8B3A42F59ABA-9F03C2E1.zip.",
                                     L"VEXP+000011C-01DD8B3A42F59ABA-9F03C2E1.zip",
                                     L""};
    for (const wchar_t* other : others)
        EXPECT_FALSE(ParseTemporaryName(other, &parsed)) << other;
}

TEST_F(ArchiveFiles, RemovesOnlyTheTemporaryFilesOfEndedProcesses) {
    ForgetLeftoverSweeps();
    ProcessIdentity self;
    ASSERT_TRUE(ThisProcess(&self));
    ProcessIdentity reused = self; // this pid with another start: that process has ended
    reused.started -= 1;
    const auto named = [](const wchar_t* folder, const ProcessIdentity& owner, uint32_t random) {
        return folder + FormatTemporaryName({owner, random});
    };
    const std::wstring ended = named(L"\\dir\\", reused, 1);
    const std::wstring held = named(L"\\dir\\", reused, 2); // still open: cannot go
    const std::wstring live = named(L"\\dir\\", self, 3);
    const std::wstring elsewhere = named(L"\\other\\", reused, 4);
    // Named like temporary files, but not exactly: the user's, however old.
    const std::wstring others[] = {L"\\dir\\VEXP000.zip", L"\\dir\\VEXP057.zip", ended + L".zip"};
    for (const std::wstring& name : {ended, held, live, elsewhere})
        m_driver.Put(name, "left");
    const std::string users = "user's";
    for (const std::wstring& name : others) {
        m_driver.Put(name, users);
        m_driver.times[name] = 0x21000000; // 1996
    }
    ByteStream* holding = nullptr;
    ASSERT_EQ(m_driver.Open(held.c_str(), kOpenExisting, nullptr, nullptr, &holding), kOk);

    ASSERT_EQ(m_archive->Delete(L"top.txt"), kOk);
    EXPECT_FALSE(m_driver.Has(ended));
    EXPECT_TRUE(m_driver.Has(held));
    EXPECT_TRUE(m_driver.Has(live));
    EXPECT_TRUE(m_driver.Has(elsewhere));
    for (const std::wstring& name : others)
        EXPECT_EQ(m_driver.Get(name), Bytes(users.begin(), users.end()));
    // A folder is looked at once per process: later updates there cost no enumeration.
    m_driver.Put(ended, "left");
    const int finds = m_driver.finds;
    ASSERT_EQ(m_archive->Delete(L"docs\\b.txt"), kOk);
    EXPECT_EQ(m_driver.finds, finds);
    EXPECT_TRUE(m_driver.Has(ended));
    m_driver.CloseStream(holding);
}

} // namespace
