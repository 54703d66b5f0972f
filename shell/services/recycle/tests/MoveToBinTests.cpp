// Deleted files going to the bin: where they go, what is recorded, what the bin refuses, and the
// limit of a bin.
#include "RecycleFixture.h"
#include "recycle/NameChecksum.h"
#include "recycle/RecycleIndex.h"
#include "recycle/VolumeCapacity.h"

#include <memory>
#include <thread>

using namespace shell;
using namespace recycletest;

namespace {

// Covers the effects of MoveToRecycleBin on a device holding a root bin and a card bin: where the
// file lands, what the index records, which paths are refused with kNotRecyclable, when the oldest
// files are purged, and how a held or damaged index stops a move. Most tests use the bin named by
// kRootBin; the card's is kCardBin. Each test checks the files on the device and then the index,
// parsed with ReadIndex or opened through RecycleIndex.
class RecycleMove : public RecycleTest {};

TEST_F(RecycleMove, TheFirstDeletionOnACardMakesItsHiddenBinAndIndex) {
    device.WriteFile(L"\\Storage Card\\Docs\\a.txt", "hello");
    // 0 means the file went into the bin; failures return kNotRecyclable, a system error code or
    // one of the kErrRecycleBin values.
    ASSERT_EQ(MoveToRecycleBin(L"\\Storage Card\\Docs\\a.txt", 10), 0u);
    EXPECT_FALSE(device.Exists(L"\\Storage Card\\Docs\\a.txt"));
    EXPECT_EQ(device.ReadFile(L"\\Storage Card\\~Recycled\\a.txt"), "hello");
    EXPECT_TRUE(Hidden(kCardBin));
    EXPECT_TRUE(Hidden(IndexPath(kCardBin)));
    EXPECT_FALSE(device.Exists(kRootBin)) << "the card's bin, not the root's";
    const std::wstring original = L"\\Storage Card\\Docs\\a.txt";
    // A header of 16 bytes, 256 slots of 12 bytes (3088) and the path as UTF-16 with its
    // terminator: the path has 24 characters, so (24 + 1) * 2 = 50 and the file holds 3138 bytes.
    EXPECT_EQ(IndexBytesOf(kCardBin).size(), 3088u + (original.size() + 1) * 2);
    const ParsedIndex parsed = ReadIndex(kCardBin);
    ASSERT_EQ(parsed.model.entries.size(), 1u);
    EXPECT_EQ(parsed.model.entries[0].path, original);
    EXPECT_EQ(parsed.model.entries[0].size, 5u);
}

TEST_F(RecycleMove, The257thFileGrowsTheTableTo512AndEveryPathStaysFound) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < 257; ++i) {
        paths.push_back(L"\\Temp\\f" + std::to_wstring(i) + L".txt");
        device.WriteFile(paths.back(), std::string(i % 5, 'x'));
    }
    for (const std::wstring& path : paths)
        ASSERT_EQ(MoveToRecycleBin(path.c_str(), 10), 0u);
    // The count word at offset 4 is 257, and the slot table at offset 8 has doubled from 256 to
    // 512.
    EXPECT_EQ(HeaderWord(4), 257u);
    EXPECT_EQ(HeaderWord(8), 512u);
    EXPECT_EQ(PathsIn(), paths);
    RecycleIndex index(kRootBin, false);
    std::wstring original;
    EXPECT_EQ(index.FindEntry(L"f0.txt", &original), 0);
    EXPECT_EQ(original, paths[0]);
    // Lookup ignores case and returns the entry's position, here 256 for the last file moved,
    // filling in its original path.
    EXPECT_EQ(index.FindEntry(L"F256.TXT", &original), 256);
}

// Files of one name each keep their bytes in the bin under a name of their own, which the index
// records; a file in the bin that the index does not know is not replaced either.
TEST_F(RecycleMove, SameNamedFilesEachGetANameOfTheirOwnInTheBin) {
    device.WriteFile(L"\\A\\x.txt", "first file");
    device.WriteFile(L"\\B\\x.txt", "second");
    device.WriteFile(L"\\C\\X.TXT", "third");
    ASSERT_EQ(MoveToRecycleBin(L"\\A\\x.txt", 10), 0u);
    // Even a read-only file that the index records keeps its name: the second x.txt still gets a
    // name of its own.
    SetFileAttributesW(device.Host(L"\\~Recycled\\x.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(MoveToRecycleBin(L"\\B\\x.txt", 10), 0u);
    device.WriteFile(L"\\~Recycled\\X (3).TXT", "not recorded");
    // X (3).TXT is taken by a file the index does not know, so the third file goes to X (4).TXT;
    // the new name keeps the case of the deleted file's own name.
    ASSERT_EQ(MoveToRecycleBin(L"\\C\\X.TXT", 10), 0u);

    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\x.txt"), "first file");
    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\x (2).txt"), "second");
    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\X (3).TXT"), "not recorded");
    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\X (4).TXT"), "third");
    const ParsedIndex parsed = ReadIndex();
    ASSERT_EQ(parsed.shape, IndexShape::Current) << parsed.problem;
    ASSERT_EQ(parsed.model.entries.size(), 3u);
    // An empty stored name means the file sits in the bin under its original name.
    const wchar_t* stored[] = {L"", L"x (2).txt", L"X (4).TXT"};
    const wchar_t* paths[] = {L"\\A\\x.txt", L"\\B\\x.txt", L"\\C\\X.TXT"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(parsed.model.entries[i].path, paths[i]);
        EXPECT_EQ(parsed.model.entries[i].storedName, stored[i]);
        EXPECT_EQ(parsed.model.entries[i].checksum, NameChecksum(NameInBin(parsed.model.entries[i])));
    }
    // The total is the sum of the byte sizes: "first file" 10, "second" 6, "third" 5.
    EXPECT_EQ(parsed.model.Total(), 10u + 6u + 5u);
    RecycleIndex index(kRootBin, false);
    std::wstring original;
    EXPECT_EQ(index.FindEntry(L"x.txt", &original), 0);
    EXPECT_EQ(original, L"\\A\\x.txt");
    EXPECT_EQ(index.FindEntry(L"x (4).txt", &original), 2);
    EXPECT_EQ(original, L"\\C\\X.TXT");
    // A file the index does not record is not found, even though it sits in the bin.
    EXPECT_EQ(index.FindEntry(L"X (3).TXT", &original), -1);
}

TEST_F(RecycleMove, AnEntryLeftWithoutItsFileIsForgottenWhenTheNameComesAgain) {
    device.WriteFile(L"\\A\\x.txt", "first");
    device.WriteFile(L"\\B\\x.txt", "second");
    ASSERT_EQ(MoveToRecycleBin(L"\\A\\x.txt", 10), 0u);
    DeleteFileW(device.Host(L"\\~Recycled\\x.txt").c_str());
    ASSERT_EQ(MoveToRecycleBin(L"\\B\\x.txt", 10), 0u);
    // The first entry's file was deleted from the bin behind the index's back, so the second move
    // drops that entry and only B's path remains.
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\B\\x.txt"}));
}

// What the bin cannot take is left where it is: the engine tells the user before it goes for good.
TEST_F(RecycleMove, FilesTheBinCannotTakeAreLeftAlone) {
    // Every volume reports 64 MB, so a bin of 10 % may hold 6.4 MB and the 7 MB file is over the
    // limit.
    const ScopedVolumeCapacity capacity([](const std::wstring&) { return 64ull << 20; });
    device.MakeFolder(L"\\Folder");
    device.WriteFile(L"\\Network\\share\\f.txt", "remote");
    device.WriteFile(L"\\Temp\\~Recycle.rrb", "a file of that name");
    device.WriteFile(L"\\Temp\\seven.bin", std::string(7 << 20, 'x')); // 10 % of 64 MB is 6.4 MB
    // A name the bin's path cannot hold: "\~Recycled\" and 250 characters reach 261.
    const std::wstring deep = L"\\Temp\\" + std::wstring(250, L'n');
    device.WriteFile(deep, "long name");
    // 4 GB without writing them: the file is sparse.
    device.WriteFile(L"\\Temp\\huge.bin", "");
    {
        const HANDLE huge = CreateFileW(device.Host(L"\\Temp\\huge.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(huge, INVALID_HANDLE_VALUE);
        LARGE_INTEGER at;
        // 0x100000000 is 4 GB, one byte more than a 32-bit size can hold.
        at.QuadPart = 0x100000000ll;
        ASSERT_TRUE(SetFilePointerEx(huge, at, nullptr, FILE_BEGIN) && SetEndOfFile(huge));
        CloseHandle(huge);
    }
    const std::wstring refused[] = {
        L"\\Folder", L"\\Network\\share\\f.txt", L"\\Temp\\~Recycle.rrb", L"\\Temp\\seven.bin",
        deep,        L"\\Temp\\huge.bin"};
    for (const std::wstring& path : refused) {
        EXPECT_EQ(MoveToRecycleBin(path.c_str(), 10), kNotRecyclable) << testing_support::Narrow(path);
        EXPECT_TRUE(device.Exists(path)) << testing_support::Narrow(path);
    }
    // A missing file gives the system's own error, not kNotRecyclable.
    EXPECT_EQ(MoveToRecycleBin(L"\\Temp\\missing.txt", 10), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(MoveToRecycleBin(L"C:\\outside.txt", 10), kNotRecyclable);
    EXPECT_EQ(MoveToRecycleBin(L"\\Temp\\seven.bin", 0), kNotRecyclable) << "a bin of 0 % holds nothing";
}

TEST_F(RecycleMove, DeletingAFileInTheBinDeletesItForGoodAndForgetsIt) {
    device.WriteFile(L"\\A\\x.txt", "x");
    device.WriteFile(L"\\A\\y.txt", "y");
    ASSERT_EQ(MoveToRecycleBin(L"\\A\\x.txt", 10), 0u);
    ASSERT_EQ(MoveToRecycleBin(L"\\A\\y.txt", 10), 0u);
    SetFileAttributesW(device.Host(L"\\~Recycled\\x.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // The name is matched without regard to case, and the file goes even though it is read-only;
    // its entry is removed and only y.txt stays recorded.
    EXPECT_EQ(MoveToRecycleBin(L"\\~Recycled\\X.TXT", 10), 0u);
    EXPECT_FALSE(device.Exists(L"\\~Recycled\\x.txt"));
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\A\\y.txt"}));
}

// 10 % of a 64 MB card is 6.4 MB: the fourth 2 MB file purges the oldest.
TEST_F(RecycleMove, TheOldestFilesArePurgedOnceTheBinPassesItsLimit) {
    const ScopedVolumeCapacity capacity(
        [](const std::wstring& folder) { return folder == kCardBin ? 64ull << 20 : 0; });
    for (int i = 0; i < 4; ++i) {
        const std::wstring path = L"\\Storage Card\\f" + std::to_wstring(i);
        device.WriteFile(path, std::string(2 << 20, 'x'));
        ASSERT_EQ(MoveToRecycleBin(path.c_str(), 10), 0u);
    }
    // Three 2 MB files make 6 MB, under the 6.4 MB limit; the fourth brings 8 MB, so f0, the
    // oldest, is purged and 6 MB remain.
    EXPECT_EQ(PathsIn(kCardBin), (std::vector<std::wstring>{L"\\Storage Card\\f1", L"\\Storage Card\\f2",
                                                            L"\\Storage Card\\f3"}));
    EXPECT_FALSE(device.Exists(L"\\Storage Card\\~Recycled\\f0"));
    EXPECT_TRUE(device.Exists(L"\\Storage Card\\~Recycled\\f1"));
}

// Without its index the bin cannot record a file nor tell which names are taken: the file stays
// where it is, and neither the bin nor the index changes.
TEST_F(RecycleMove, WithoutTheIndexNothingGoesIntoTheBin) {
    device.WriteFile(L"\\A\\readme.txt", "A's bytes");
    ASSERT_EQ(MoveToRecycleBin(L"\\A\\readme.txt", 10), 0u);
    device.WriteFile(L"\\B\\readme.txt", "B's bytes");
    const std::vector<uint8_t> before = IndexBytesOf();
    {
        // While this object holds the index open, a move cannot take it.
        RecycleIndex holder(kRootBin, false);
        ASSERT_TRUE(holder.IsValid());
        const DWORD start = GetTickCount();
        EXPECT_EQ(MoveToRecycleBin(L"\\B\\readme.txt", 10), kErrRecycleBinBusy);
        // The move returns busy only after waiting about kIndexWaitMs; the 50 ms margin allows for
        // the coarse steps of GetTickCount.
        EXPECT_GE(GetTickCount() - start, kIndexWaitMs - 50) << "it waited for the holder first";
    }
    EXPECT_EQ(device.ReadFile(L"\\B\\readme.txt"), "B's bytes");
    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\readme.txt"), "A's bytes");
    EXPECT_FALSE(device.Exists(L"\\~Recycled\\readme (2).txt"));
    EXPECT_EQ(IndexBytesOf(), before);

    // A damaged index with no place left to set it aside.
    for (int n = 1; n <= 9; ++n)
        device.WriteFile(SetAsidePath(kRootBin, n), "earlier");
    // With all nine set-aside names taken, the damaged index cannot be moved away, so the move
    // fails with kErrRecycleBinIndex and the damaged bytes stay as they were.
    PutIndex(kRootBin, AsBytes("damaged"));
    EXPECT_EQ(MoveToRecycleBin(L"\\B\\readme.txt", 10), kErrRecycleBinIndex);
    EXPECT_EQ(device.ReadFile(L"\\B\\readme.txt"), "B's bytes");
    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\readme.txt"), "A's bytes");
    EXPECT_EQ(device.ReadFile(IndexPath(kRootBin)), "damaged");
}

// An operation that holds the index only a moment (another file's move) is waited for.
TEST_F(RecycleMove, AnIndexHeldForAMomentIsWaitedFor) {
    device.WriteFile(L"\\A\\x.txt", "a");
    device.WriteFile(L"\\B\\x.txt", "b");
    ASSERT_EQ(MoveToRecycleBin(L"\\A\\x.txt", 10), 0u);
    auto holder = std::make_unique<RecycleIndex>(kRootBin, false);
    ASSERT_TRUE(holder->IsValid());
    // The holder is released after 200 ms, within the move's wait, so the move succeeds once the
    // index is free.
    std::thread release([&holder] {
        Sleep(200);
        holder.reset();
    });
    EXPECT_EQ(MoveToRecycleBin(L"\\B\\x.txt", 10), 0u);
    release.join();
    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\x (2).txt"), "b");
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\A\\x.txt", L"\\B\\x.txt"}));
}

TEST_F(RecycleMove, ADamagedIndexIsSetAsideWhenTheNextFileComesIn) {
    RawIndex damaged = IndexOf({L"\\A\\old.txt"}, {3});
    // A string offset of 0x7FFFFFFF points far past the end of the file, so the index reads as
    // damaged.
    damaged.slots[0].offset = 0x7FFFFFFF;
    PutIndex(kRootBin, Bytes(damaged));
    device.WriteFile(L"\\~Recycled\\old.txt", "old");
    device.WriteFile(L"\\A\\new.txt", "new");
    ASSERT_EQ(MoveToRecycleBin(L"\\A\\new.txt", 10), 0u);
    // The damaged bytes go unchanged to the first set-aside name, and old.txt stays in the bin but
    // is no longer recorded.
    EXPECT_EQ(AsBytes(device.ReadFile(SetAsidePath(kRootBin, 1))), Bytes(damaged));
    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\old.txt"), "old");
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\A\\new.txt"}));
}

} // namespace
