// A bin's index on disk: made, locked, grown, rewritten, converted, set aside and trimmed.
#include "RecycleFixture.h"
#include "recycle/RecycleIndex.h"
#include "recycle/VolumeCapacity.h"

using namespace shell;
using namespace recycletest;

namespace {

class RecycleIndexFile : public RecycleTest {
  protected:
    // The root bin's folder is made up front because the index file lives inside it; the base
    // fixture only makes the storage card's folder.
    RecycleIndexFile() { device.MakeFolder(kRootBin); }
};

TEST_F(RecycleIndexFile, ANewIndexIsAHidden3088ByteFile) {
    {
        // Opening without create, where no index exists, reports Missing and leaves an index that
        // cannot be used.
        RecycleIndex missing(kRootBin, false);
        EXPECT_EQ(missing.How(), RecycleIndex::Opened::Missing);
        EXPECT_FALSE(missing.IsValid());
    }
    EXPECT_FALSE(device.Exists(IndexPath(kRootBin))) << "without create nothing is made";
    {
        RecycleIndex index(kRootBin, true);
        EXPECT_EQ(index.How(), RecycleIndex::Opened::New);
        EXPECT_TRUE(index.IsValid());
        // The inner scope closes the index, which releases the file, before its size and hidden
        // attribute are checked.
        EXPECT_TRUE(device.ReadFile(IndexPath(kRootBin)).empty()) << "held without sharing";
    }
    EXPECT_EQ(IndexBytesOf().size(), 3088u);
    EXPECT_TRUE(Hidden(IndexPath(kRootBin)));
}

// The first index stays open through the test, so the second open of the same bin finds the file
// held.
TEST_F(RecycleIndexFile, ASecondOpenFindsItLockedAndCannotChangeIt) {
    RecycleIndex first(kRootBin, true);
    ASSERT_TRUE(first.AddEntry(5, L"\\a\\one.txt"));
    {
        RecycleIndex second(kRootBin, true);
        EXPECT_EQ(second.How(), RecycleIndex::Opened::Locked);
        EXPECT_FALSE(second.IsValid());
        EXPECT_FALSE(second.AddEntry(6, L"\\a\\two.txt"));
        EXPECT_FALSE(second.RemoveEntries(0, 0));
        // Every call that changes the index fails on a Locked one, and the first holder can still
        // add afterwards, bringing its count to 2.
        EXPECT_FALSE(second.Trim(0));
    }
    ASSERT_TRUE(first.AddEntry(7, L"\\a\\three.txt"));
    EXPECT_EQ(first.Count(), 2u);
}

TEST_F(RecycleIndexFile, AddsAreRecordedAndFindGivesTheNewestOfAName) {
    {
        RecycleIndex index(kRootBin, true);
        ASSERT_TRUE(index.AddEntry(10, L"\\a\\x.txt"));
        ASSERT_TRUE(index.AddEntry(20, L"\\b\\y.txt"));
        ASSERT_TRUE(index.AddEntry(30, L"\\c\\X.TXT"));
        // 0x100000000 is one past what a 32-bit size holds; refused adds leave no entry and no
        // share of the total.
        EXPECT_FALSE(index.AddEntry(0x100000000ull, L"\\big")) << "4 GB and more never go to the bin";
        // One backslash and 259 characters make a 260-character path, which is refused.
        EXPECT_FALSE(index.AddEntry(1, L"\\" + std::wstring(259, L'x')));
    }
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\a\\x.txt", L"\\b\\y.txt", L"\\c\\X.TXT"}));
    // The 32-bit word at byte 12 holds the total of the entries' sizes: 10 + 20 + 30 = 60.
    EXPECT_EQ(HeaderWord(12), 60u);
    RecycleIndex index(kRootBin, false);
    ASSERT_EQ(index.How(), RecycleIndex::Opened::Existing);
    std::wstring path;
    // Names match the last part of the path without regard to case, and the newest match wins:
    // "x.txt" matches entries 0 and 2 and gives 2.
    EXPECT_EQ(index.FindEntry(L"x.txt", &path), 2);
    EXPECT_EQ(path, L"\\c\\X.TXT");
    EXPECT_EQ(index.FindEntry(L"y.TXT", nullptr), 1);
    EXPECT_EQ(index.FindEntry(L"z.txt", &path), -1);
    EXPECT_EQ(index.FindEntry(L"a", nullptr), -1) << "a folder of a path is no name";
    uint32_t size = 0;
    ASSERT_TRUE(index.GetEntry(1, &path, &size));
    EXPECT_EQ(size, 20u);
    // Three entries have indexes 0 to 2, so GetEntry(3) is past the end and fails.
    EXPECT_FALSE(index.GetEntry(3, &path, &size));
}

// A file under a name of its own in the bin is found by that name only, and the name survives
// growing and removing.
TEST_F(RecycleIndexFile, AStoredNameIsWhatTheFileIsFoundBy) {
    {
        // 256 entries fill the first table; the two added next make 258, and the table grows to
        // 512 slots.
        RecycleIndex index(kRootBin, true);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(index.AddEntry(1, L"\\f\\" + std::to_wstring(i)));
        ASSERT_TRUE(index.AddEntry(10, L"\\a\\x.txt", L"x.txt"));
        ASSERT_TRUE(index.AddEntry(20, L"\\b\\x.txt", L"x (2).txt")); // the 258th: the table grows
        // Removing 0..255 leaves only the two named entries, as indexes 0 and 1.
        ASSERT_TRUE(index.RemoveEntries(0, 255));
    }
    const ParsedIndex parsed = ReadIndex();
    ASSERT_EQ(parsed.shape, IndexShape::Current) << parsed.problem;
    EXPECT_EQ(parsed.model.capacity, 512u);
    ASSERT_EQ(parsed.model.entries.size(), 2u);
    // Entry 0's stored name equals the last part of its path, so it is written as empty.
    EXPECT_EQ(parsed.model.entries[0].storedName, L"") << "its own name is not written again";
    EXPECT_EQ(parsed.model.entries[1].storedName, L"x (2).txt");
    RecycleIndex index(kRootBin, false);
    std::wstring path;
    // Stored names also match without regard to case.
    EXPECT_EQ(index.FindEntry(L"X (2).TXT", &path), 1);
    EXPECT_EQ(path, L"\\b\\x.txt");
    // Entry 1's path ends in x.txt, but it lives in the bin as "x (2).txt", so "x.txt" finds entry
    // 0 only.
    EXPECT_EQ(index.FindEntry(L"x.txt", &path), 0) << "not the newer file that was named so once";
    EXPECT_EQ(path, L"\\a\\x.txt");
}

TEST_F(RecycleIndexFile, RemovingRewritesTheIndexWithTheRestInOrder) {
    {
        RecycleIndex index(kRootBin, true);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(index.AddEntry(i + 1, L"\\d\\f" + std::to_wstring(i)));
        // Entries 1 to 3 are removed, leaving f0 (size 1) and f4 (size 5); a range whose first is
        // past its last fails, and so does one reaching index 2 when only 0 and 1 remain.
        ASSERT_TRUE(index.RemoveEntries(1, 3));
        EXPECT_FALSE(index.RemoveEntries(2, 1));
        EXPECT_FALSE(index.RemoveEntries(0, 2)) << "past the last entry";
        EXPECT_FALSE(device.Exists(IndexPath(kRootBin) + L"2")) << "the working copy took the index's place";
        ASSERT_TRUE(index.AddEntry(9, L"\\d\\g")) << "the index is open again after the rewrite";
    }
    const ParsedIndex parsed = ReadIndex();
    ASSERT_EQ(parsed.shape, IndexShape::Current) << parsed.problem;
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\d\\f0", L"\\d\\f4", L"\\d\\g"}));
    // The sizes left are 1 and 5, plus the 9 added after the rewrite, so the header total is 15.
    EXPECT_EQ(HeaderWord(12), 1u + 5u + 9u);
}

TEST_F(RecycleIndexFile, AnOlderIndexIsConvertedOnceAndThenReadsLikeANewOne) {
    const std::vector<std::wstring> paths = {L"\\My Documents\\a.txt", L"\\Temp\\b.bin", L"\\c"};
    // The third argument to IndexOf asks for the older format, which the next open with create
    // converts.
    PutIndex(kRootBin, Bytes(IndexOf(paths, {1, 2, 3}, true)));
    {
        RecycleIndex index(kRootBin, true);
        EXPECT_EQ(index.How(), RecycleIndex::Opened::Converted);
        EXPECT_EQ(index.Count(), 3u);
    }
    // Byte for byte the index a current writer makes of the same entries.
    EXPECT_EQ(IndexBytesOf(), Bytes(IndexOf(paths, {1, 2, 3})));
    // A second open finds the converted index already current, and no working copy is left beside
    // it.
    RecycleIndex again(kRootBin, true);
    EXPECT_EQ(again.How(), RecycleIndex::Opened::Existing);
    EXPECT_FALSE(device.Exists(IndexPath(kRootBin) + L"2"));
}

// A damaged index is never believed and never deleted: it is set aside, and the bin's files stay.
TEST_F(RecycleIndexFile, DamagedIndexesAreSetAsideAndANewOneStarted) {
    // Each damaged form is built from one good single-entry index: a count of 300, a string offset
    // of 5000, and string bytes cut by two so the last path loses its terminator.
    RawIndex countAbove = IndexOf({L"\\a\\x.txt"}, {1});
    countAbove.count = 300;
    RawIndex offsetOutside = IndexOf({L"\\a\\x.txt"}, {1});
    offsetOutside.slots[0].offset = 5000;
    RawIndex unterminated = IndexOf({L"\\a\\x.txt"}, {1});
    unterminated.strings.resize(unterminated.strings.size() - 2);
    std::vector<std::wstring> many(300, L"\\a\\x.txt");
    const std::vector<std::vector<uint8_t>> damaged = {
        Bytes(countAbove),
        Bytes(offsetOutside),
        Bytes(unterminated),
        Bytes(IndexOf(many, std::vector<uint32_t>(300, 1), true, 512)), // older, too large to convert
        AsBytes("not an index at all"),
        {}};
    // A file sits in the bin throughout, to show that setting an index aside leaves the bin's
    // files alone.
    device.WriteFile(L"\\~Recycled\\x.txt", "recycled");
    for (size_t i = 0; i < damaged.size(); ++i) {
        PutIndex(kRootBin, damaged[i]);
        {
            // Each open with create sets the damaged file aside, starts a new empty index and is
            // valid.
            RecycleIndex index(kRootBin, true);
            EXPECT_EQ(index.How(), RecycleIndex::Opened::SetAside) << i;
            EXPECT_TRUE(index.IsValid()) << i;
            EXPECT_EQ(index.Count(), 0u) << i;
        }
        // Each case goes to the next numbered place (i + 1), so the earlier cases' files stay
        // beside it.
        EXPECT_EQ(AsBytes(device.ReadFile(SetAsidePath(kRootBin, static_cast<int>(i) + 1))), damaged[i])
            << "kept as it was, beside earlier ones: " << i;
    }
    // After the six cases the index is a fresh empty one of the same size as a new index.
    EXPECT_EQ(IndexBytesOf().size(), 3088u);
    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\x.txt"), "recycled");
}

TEST_F(RecycleIndexFile, WithoutCreateADamagedIndexIsSetAsideAndNoneMade) {
    PutIndex(kRootBin, AsBytes("damaged"));
    // Without create, the damaged file is still set aside, but no new index takes its place, so
    // the object is not valid.
    RecycleIndex index(kRootBin, false);
    EXPECT_EQ(index.How(), RecycleIndex::Opened::SetAside);
    EXPECT_FALSE(index.IsValid());
    EXPECT_FALSE(device.Exists(IndexPath(kRootBin)));
    EXPECT_EQ(device.ReadFile(SetAsidePath(kRootBin, 1)), "damaged");
    EXPECT_TRUE(Hidden(L"\\~Recycled\\~Recycle.bad"));
}

TEST_F(RecycleIndexFile, WhenEveryPlaceAsideIsTakenTheDamagedIndexStaysWhereItIs) {
    // Places 1 to 9 are filled beforehand, so setting the damaged index aside has nowhere to go.
    for (int n = 1; n <= 9; ++n)
        device.WriteFile(SetAsidePath(kRootBin, n), std::to_string(n));
    PutIndex(kRootBin, AsBytes("damaged"));
    {
        RecycleIndex index(kRootBin, true);
        EXPECT_EQ(index.How(), RecycleIndex::Opened::Failed);
        EXPECT_FALSE(index.IsValid());
    }
    // Because the damaged index could not be set aside, it stays as it was, and place 1 keeps its
    // own content.
    EXPECT_EQ(device.ReadFile(IndexPath(kRootBin)), "damaged");
    EXPECT_EQ(device.ReadFile(SetAsidePath(kRootBin, 1)), "1");
}

// Sizes add up past 4 GB: the limit of a large volume is 64-bit, and so is what is compared with it.
TEST_F(RecycleIndexFile, TrimmingCountsIn64Bits) {
    // Three entries of 0xF0000000 bytes total 0x2D0000000; kept to 32 bits that total would wrap
    // to 0xD0000000, about 3.25 GB, which is under the limit and would trim nothing.
    const uint32_t big = 0xF0000000u; // 3.75 GB each, as the entries say; the files are small
    PutIndex(kRootBin, Bytes(IndexOf({L"\\a\\one", L"\\a\\two", L"\\a\\three"}, {big, big, big})));
    for (const wchar_t* name : {L"one", L"two", L"three"})
        device.WriteFile(std::wstring(kRootBin) + L"\\" + name, "x");
    {
        RecycleIndex index(kRootBin, false);
        ASSERT_EQ(index.How(), RecycleIndex::Opened::Existing);
        // Against 6.4 GB, dropping the oldest entry leaves 7.5 GB, still too much, and dropping
        // the second leaves 3.75 GB, so two go.
        ASSERT_TRUE(index.Trim(BinLimit(64ull << 30, 10))); // 6.4 GB
    }
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\a\\three"}));
    EXPECT_EQ(HeaderWord(12), big);
    EXPECT_FALSE(device.Exists(L"\\~Recycled\\one"));
    EXPECT_FALSE(device.Exists(L"\\~Recycled\\two"));
    EXPECT_TRUE(device.Exists(L"\\~Recycled\\three"));
}

TEST_F(RecycleIndexFile, TrimmingLeavesTheFileOfANewerEntryOfTheSameName) {
    // Left by a writer that did not forget replaced files: the older entry's file is gone.
    PutIndex(kRootBin, Bytes(IndexOf({L"\\a\\x.txt", L"\\b\\X.txt", L"\\c\\y"}, {100, 10, 10})));
    device.WriteFile(L"\\~Recycled\\x.txt", "newer");
    device.WriteFile(L"\\~Recycled\\y", "y");
    // The entries total 120 against a limit of 50; dropping the oldest (100) leaves 20, but the
    // bin's x.txt belongs to the newer \b\X.txt, whose name matches without regard to case, so
    // that file stays.
    ASSERT_TRUE(RecycleIndex(kRootBin, false).Trim(50));
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\b\\X.txt", L"\\c\\y"}));
    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\x.txt"), "newer");
}

// Trimming deletes each file under its name in the bin, and only names that are plain names there.
TEST_F(RecycleIndexFile, TrimmingDeletesEachFileByItsNameInTheBin) {
    // Four entries of 10 bytes against a limit of 10, so the oldest three are dropped; the third
    // has a stored name that is not a plain name in the bin.
    PutIndex(kRootBin,
             Bytes(IndexOf({L"\\a\\x.txt", L"\\b\\x.txt", L"\\c\\v.txt", L"\\d\\x.txt"}, {10, 10, 10, 10},
                           false, 256, {L"", L"x (2).txt", L"..\\..\\victim.txt", L"x (3).txt"})));
    for (const wchar_t* name : {L"x.txt", L"x (2).txt", L"x (3).txt"})
        device.WriteFile(std::wstring(kRootBin) + L"\\" + name, "x");
    device.WriteFile(L"\\victim.txt", "not in the bin");
    ASSERT_TRUE(RecycleIndex(kRootBin, false).Trim(10));
    // The third entry is still dropped, but no file is deleted for it, and victim.txt at the root
    // keeps its content.
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\d\\x.txt"}));
    EXPECT_FALSE(device.Exists(L"\\~Recycled\\x.txt"));
    EXPECT_FALSE(device.Exists(L"\\~Recycled\\x (2).txt"));
    EXPECT_TRUE(device.Exists(L"\\~Recycled\\x (3).txt"));
    EXPECT_EQ(device.ReadFile(L"\\victim.txt"), "not in the bin");
}

TEST_F(RecycleIndexFile, AFileThatCannotBeDeletedKeepsItsEntry) {
    PutIndex(kRootBin, Bytes(IndexOf({L"\\a\\busy", L"\\a\\free"}, {100, 100})));
    device.WriteFile(L"\\~Recycled\\busy", "b");
    device.WriteFile(L"\\~Recycled\\free", "f");
    // The handle is opened with FILE_SHARE_READ only, so while it is open the file cannot be
    // deleted.
    const HANDLE busy = CreateFileW(device.Host(L"\\~Recycled\\busy").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    {
        RecycleIndex index(kRootBin, false);
        // The entries total 200 against 100: busy cannot go and keeps its entry, while trimming
        // goes on to delete free; Trim's result is not checked here.
        index.Trim(100);
    }
    CloseHandle(busy);
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\a\\busy"}));
    EXPECT_TRUE(device.Exists(L"\\~Recycled\\busy"));
    EXPECT_FALSE(device.Exists(L"\\~Recycled\\free"));
}

} // namespace
