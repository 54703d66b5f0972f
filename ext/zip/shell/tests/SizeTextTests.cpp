// The size column of archive entries: whole kilobytes, at least one.
#include "ArchiveRegistry.h"
#include "SizeText.h"
#include "TestSupport.h"
#include "ZipFolder.h"
#include "support/ZipBuilder.h"
#include "vshell/Exports.h"

#include <gtest/gtest.h>

#include <map>

using namespace zipshell;

namespace {

// Bytes divided by 1024 and rounded down, with 0 raised to 1: 2047 gives 1K and 2048 gives 2K;
// 6442450951 / 1024 = 6291456.007 gives 6291456K, which needs 64-bit arithmetic.
TEST(SizeText, CountsWholeKilobytesAndAtLeastOne) {
    const struct {
        uint64_t bytes;
        const wchar_t* text;
    } cases[] = {
        {0, L"1K"},
        {14, L"1K"},
        {1023, L"1K"},
        {1024, L"1K"},
        {2047, L"1K"},
        {2048, L"2K"},
        {10240000, L"10000K"},
        {4294967295ull, L"4194303K"},
        {6442450951ull, L"6291456K"}, // beyond 32 bits
    };
    // The byte count is streamed so that a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

TEST(SizeText, IsWhatTheSizeColumnShowsForEntriesAndNothingForFolders) {
    testing_support::TempDevice device;
    // Entries of 14, 3000 and 0 bytes and a folder; 3000 / 1024 = 2.93 shows as 2K.
    device.WriteFile(L"\\s.zip", ziptest::BuildZip({ziptest::StoredEntry("tiny.txt", "fourteen bytes"),
                                                    ziptest::StoredEntry("kilo.bin", std::string(3000, 'k')),
                                                    ziptest::StoredEntry("empty.txt", ""),
                                                    ziptest::StoredEntry("dir/", "")}));
    PIDL archive = nullptr;
    ASSERT_EQ(VShellCreateFilePidl(L"\\s.zip", &archive), 0);
    DynPidlArray* array = VShellCreateDynPidlArray(0, nullptr);
    ASSERT_NE(array, nullptr);
    ZipFolder* folder = new ZipFolder(nullptr);
    ASSERT_EQ(folder->BeginEnum(kEnumFolders | kEnumFiles, 1, &archive, array, nullptr, nullptr), 0);
    std::map<std::wstring, std::wstring> shown;
    for (PIDL item = nullptr; folder->Next(&item) == 0;) {
        // The size is preset to "#": a folder, for which nothing is written, keeps it, which is
        // what the expectation shows for "dir".
        wchar_t name[64] = L"", size[32] = L"#";
        item->handler->GetDisplayName(item, kShowFileName, name, 64);
        item->handler->GetDisplayName(item, kShowSize, size, 32);
        // Keyed by name, so the comparison does not depend on the order of enumeration.
        shown[name] = size;
    }
    EXPECT_EQ(shown,
              (std::map<std::wstring, std::wstring>{
                  {L"tiny.txt", L"1K"}, {L"kilo.bin", L"2K"}, {L"empty.txt", L"1K"}, {L"dir", L"#"}}));
    folder->EndEnum();
    folder->Release();
    array->Release();
    TheRegistry().DestroyAll();
    ShellAllocator* allocator = nullptr;
    ASSERT_TRUE(VShellGetMalloc(&allocator));
    archive->handler->Release();
    allocator->Free(archive);
}

} // namespace
