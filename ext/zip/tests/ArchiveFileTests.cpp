// The archive file around the updates: made by the first commit, replaced by every other one
// (waiting for a program that holds it), read again afterwards, with the data in front of the
// first entry kept and the temporary files of ended processes cleared away.
#include "archive/DosTime.h"
#include "archive/ZipArchive.h"
#include "archive/ZipRecords.h"
#include "support/ArchiveHelpers.h"
#include "support/MemoryDriver.h"
#include "support/UpdateFixture.h"
#include "support/ZipBuilder.h"

#include <functional>
#include <gtest/gtest.h>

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
    for (int i = 0; i < 100; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"\\dir\\VEXP%03d.zip", i);
        m_driver.Put(name, "taken");
    }
    EXPECT_EQ(m_archive->BeginUpdate(), kErrBadName);
    EXPECT_EQ(m_archive->Delete(L"top.txt"), kErrBadName);
    m_driver.Delete(L"\\dir\\VEXP042.zip");
    EXPECT_EQ(m_archive->Delete(L"top.txt"), kOk);
    EXPECT_FALSE(m_driver.Has(L"\\dir\\VEXP042.zip"));
}

TEST_F(ArchiveFiles, RemovesTemporaryFilesOlderThanThisProcess) {
    // Left by processes that ended in a commit. One still open (a live update elsewhere) stays,
    // and so do young ones and those of other folders.
    const uint32_t old = 0x21000000; // 1996
    const std::wstring names[] = {L"\\dir\\VEXP000.zip", L"\\dir\\VEXP001.zip", L"\\dir\\VEXP002.zip",
                                  L"\\dir\\VEXP057.zip", L"\\other\\VEXP003.zip"};
    const uint32_t times[] = {old, CurrentDosTime() + 0x10000, old, old, old};
    for (int i = 0; i < 5; ++i) {
        m_driver.Put(names[i], "left");
        m_driver.times[names[i]] = times[i];
    }
    ByteStream* held = nullptr;
    ASSERT_EQ(m_driver.Open(names[2].c_str(), kOpenExisting, nullptr, nullptr, &held), kOk);
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    EXPECT_TRUE(m_driver.Has(L"\\dir\\VEXP000.zip")); // removed, then taken by this update
    EXPECT_TRUE(m_driver.Has(names[1]));
    EXPECT_TRUE(m_driver.Has(names[2]));
    EXPECT_FALSE(m_driver.Has(names[3]));
    EXPECT_TRUE(m_driver.Has(names[4]));
    ASSERT_EQ(m_archive->CommitUpdate(false, nullptr, nullptr), kOk);
    EXPECT_FALSE(m_driver.Has(L"\\dir\\VEXP000.zip"));
    m_driver.CloseStream(held);
}

} // namespace
