// Allocation failures at every point of each operation: the operation may fail, but the archive
// must stay usable afterwards: no entry left half-written, no update left open, no file left
// open, no table left half-built, the archive file unchanged.
#include "AllocationHook.h"
#include "archive/ZipArchive.h"
#include "support/ArchiveHelpers.h"
#include "support/MemoryDriver.h"
#include "support/ZipBuilder.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zip;
using namespace ziptest;

namespace {

const wchar_t kPath[] = L"\\f\\a.zip";

class AllocationFailures : public ::testing::Test {
  protected:
    void SetUp() override {
        // Folders without records, names that meet once made safe: mounting has work to do.
        m_original = BuildZip({StoredEntry("docs/a.txt", "alpha"), DeflatedEntry("docs/sub/b.txt", "bravo"),
                               StoredEntry("trail", "one"), StoredEntry("trail.", "two"),
                               StoredEntry("top.txt", "top")});
    }

    Status Fresh(bool mount = true) {
        m_archive.reset();
        m_driver = std::make_unique<MemoryDriver>();
        m_driver->Put(kPath, m_original);
        m_archive = std::make_unique<ZipArchive>(kPath, m_driver.get());
        return mount ? m_archive->Mount() : kOk;
    }

    std::string File() const {
        const Bytes bytes = m_driver->Get(kPath);
        return std::string(bytes.begin(), bytes.end());
    }

    // Runs `operation` on a fresh archive with the n-th allocation failing, for n = 0, 1, 2, ...
    // until it runs through without reaching the failure. After each failure the archive must be
    // whole and usable, and the file unchanged unless the operation reported success.
    void Sweep(const std::function<Status()>& operation, bool mount = true) {
        for (int64_t n = 0; n < 20000; ++n) {
            ASSERT_EQ(Fresh(mount), kOk);
            SCOPED_TRACE(::testing::Message() << "allocation " << n);
            FailAllocation(n);
            const Status status = operation();
            if (!AllocationFailed()) {
                EXPECT_EQ(status, kOk);
                return;
            }
            ExpectUsable(status);
            if (HasFailure()) return;
        }
        FAIL() << "the operation never ran through";
    }

    void ExpectUsable(Status status) {
        EXPECT_FALSE(m_archive->InUpdate());
        EXPECT_TRUE(TemporaryFiles(m_driver->Matching(L"\\f\\")).empty());
        if (status != kOk) {
            EXPECT_EQ(File(), m_original);
        }
        if (!m_archive->IsMounted()) {
            EXPECT_EQ(m_driver->openStreams, 0); // nothing left open by a failed mount
            ASSERT_EQ(m_archive->Mount(), kOk);
        }
        EXPECT_EQ(m_driver->openStreams, 1); // the archive file, nothing else
        const std::wstring listing = Joined(ListAll(*m_archive));
        EXPECT_NE(listing.find(L"\\sub\\b.txt"), std::wstring::npos) << listing; // folders and all
        // Neither an entry still "being written" nor a stale update blocks the next change.
        ASSERT_EQ(AddEntry(*m_archive, L"after.txt", "after"), kOk);
        std::string data;
        EXPECT_EQ(ReadEntry(*m_archive, L"after.txt", &data), kOk);
        EXPECT_EQ(data, "after");
        EXPECT_EQ(ReadEntry(*m_archive, L"trail (2)", &data), kOk);
        EXPECT_EQ(data, "two");
    }

    std::string m_original;
    std::unique_ptr<MemoryDriver> m_driver;
    std::unique_ptr<ZipArchive> m_archive;
};

TEST_F(AllocationFailures, Mounting) {
    Sweep([&] { return m_archive->Mount(); }, false);
}

// The operations' arguments are made before the failure is armed: only the library's own
// allocations are to fail.
TEST_F(AllocationFailures, CreatingAnEntryWithItsData) {
    const std::wstring name = L"docs\\new.txt";
    const std::string data(5000, 'n');
    Sweep([&] { return AddEntry(*m_archive, name, data); });
}

TEST_F(AllocationFailures, CreatingAFolder) {
    const std::wstring name = L"docs\\new";
    Sweep([&] { return AddFolder(*m_archive, name); });
}

TEST_F(AllocationFailures, RenamingAFolder) {
    Sweep([&] { return m_archive->Rename(L"docs", L"papers", 0); });
}

TEST_F(AllocationFailures, DeletingAnEntry) {
    Sweep([&] { return m_archive->Delete(L"top.txt"); });
}

TEST_F(AllocationFailures, CommittingAnUpdate) {
    const std::wstring name = L"added.txt";
    const std::string data = "added";
    Sweep([&] {
        Status status = m_archive->BeginUpdate();
        if (status == kOk) status = AddEntry(*m_archive, name, data, L"pw");
        if (status == kOk) status = m_archive->Rename(L"top.txt", L"moved.txt", 0);
        if (status == kOk) status = m_archive->Delete(L"docs\\a.txt");
        if (m_archive->InUpdate()) {
            const Status committed = m_archive->CommitUpdate(status == kOk, nullptr, nullptr);
            if (status == kOk) status = committed;
        }
        return status;
    });
}

TEST_F(AllocationFailures, RollingAnUpdateBack) {
    // Rolling back reads the directory again, folders and all.
    Sweep([&] {
        Status status = m_archive->BeginUpdate();
        if (status == kOk) status = m_archive->Delete(L"top.txt");
        const Status rolledBack = m_archive->CommitUpdate(false, nullptr, nullptr);
        return status != kOk ? status : rolledBack;
    });
}

} // namespace
