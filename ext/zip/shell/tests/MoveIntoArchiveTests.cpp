// A move into an archive on a card that fills up: a source goes only once the archive's commit has
// kept its copy, also when an item and the commit fail with the same code.
#include "ArchiveDoubles.h"
#include "ArchiveRegistry.h"
#include "TestSupport.h"
#include "support/ZipBuilder.h"
#include "vshell/Exports.h"
#include "vshell/Operations.h"

#include <gtest/gtest.h>

using namespace zipshell;

namespace {

constexpr zip::Status kDiskFull = 112;

// The archive of a full card: writing two.txt into it fails, and so, when asked, does the commit
// (which then leaves the archive as it was).
class FullCard final : public DelegatingArchive {
  public:
    FullCard(ArchiveFile* real, zip::Status itemFailure, zip::Status commitFailure)
        : DelegatingArchive(real), m_itemFailure(itemFailure), m_commitFailure(commitFailure) {}

    zip::Status OpenEntry(const wchar_t* path, uint32_t access, zip::EntryInfo* info,
                          zip::ByteStream** stream) override {
        if (m_itemFailure && (access & zip::kOpenWrite) && _wcsicmp(path, L"two.txt") == 0)
            return m_itemFailure;
        return m_real->OpenEntry(path, access, info, stream);
    }
    zip::Status Commit(bool ok, StdProgressInterface* progress) override {
        if (!m_commitFailure) return m_real->Commit(ok, progress);
        m_real->Commit(false, progress);
        return m_commitFailure;
    }

  private:
    zip::Status m_itemFailure;
    zip::Status m_commitFailure;
};

TEST(MoveIntoArchive, RemovesASourceOnlyWhenTheCommitKeptItsCopy) {
    const struct {
        const char* what;
        zip::Status itemFailure;
        zip::Status commitFailure;
    } cases[] = {
        {"the commit fails", 0, kDiskFull},
        {"an item and the commit fail with the same code", kDiskFull, kDiskFull},
        {"an item fails, the commit keeps the others", kDiskFull, 0},
        {"everything arrives", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDevice device;
        const std::string original = ziptest::BuildZip({ziptest::StoredEntry("h.txt", "hello")});
        device.WriteFile(L"\\a.zip", original);
        device.WriteFile(L"\\in\\one.txt", "one");
        device.WriteFile(L"\\in\\two.txt", "two");
        PIDL archiveItem = nullptr, one = nullptr, two = nullptr;
        ASSERT_EQ(VShellCreateFilePidl(L"\\a.zip", &archiveItem), 0);
        ASSERT_EQ(VShellCreateFilePidl(L"\\in\\one.txt", &one), 0);
        ASSERT_EQ(VShellCreateFilePidl(L"\\in\\two.txt", &two), 0);
        ArchiveFile* real = TheRegistry().Open(L"\\a.zip");
        ASSERT_NE(real, nullptr);
        FullCard card(real, c.itemFailure, c.commitFailure);
        AsFileItem(archiveItem)->archive = reinterpret_cast<ArchiveObject*>(&card);

        AnsweringHost host;
        const uint32_t result = host.Run(CMD_MOVE, {one, two}, archiveItem);
        TheRegistry().DestroyAll();
        // The run loaded the archive module into the shell; the shell lets it go, as a host does
        // before it unloads, so that the module's own tests load it afresh.
        VShellDestroyModule();

        EXPECT_EQ(result, static_cast<uint32_t>(c.itemFailure ? c.itemFailure : c.commitFailure));
        const bool kept = c.commitFailure == 0;
        EXPECT_EQ(device.Exists(L"\\in\\one.txt"), !kept) << "one.txt is in one place";
        EXPECT_TRUE(device.Exists(L"\\in\\two.txt") || (kept && !c.itemFailure));
        if (!kept) {
            EXPECT_EQ(device.ReadFile(L"\\a.zip"), original);
        }
        ShellAllocator* allocator = nullptr;
        ASSERT_TRUE(VShellGetMalloc(&allocator));
        for (PIDL item : {archiveItem, one, two}) {
            item->handler->Release();
            allocator->Free(item);
        }
    }
}

} // namespace
