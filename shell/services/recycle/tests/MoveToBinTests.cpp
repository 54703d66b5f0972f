// Deleted files going to the bin: where they go, what is recorded, what the bin refuses, and the
// limit of a bin.
#include "RecycleFixture.h"
#include "recycle/RecycleIndex.h"
#include "recycle/VolumeCapacity.h"

using namespace shell;
using namespace recycletest;

namespace {

class RecycleMove : public RecycleTest {};

TEST_F(RecycleMove, TheFirstDeletionOnACardMakesItsHiddenBinAndIndex) {
    device.WriteFile(L"\\Storage Card\\Docs\\a.txt", "hello");
    ASSERT_EQ(MoveToRecycleBin(L"\\Storage Card\\Docs\\a.txt", 10), 0u);
    EXPECT_FALSE(device.Exists(L"\\Storage Card\\Docs\\a.txt"));
    EXPECT_EQ(device.ReadFile(L"\\Storage Card\\~Recycled\\a.txt"), "hello");
    EXPECT_TRUE(Hidden(kCardBin));
    EXPECT_TRUE(Hidden(IndexPath(kCardBin)));
    EXPECT_FALSE(device.Exists(kRootBin)) << "the card's bin, not the root's";
    const std::wstring original = L"\\Storage Card\\Docs\\a.txt";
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
    EXPECT_EQ(HeaderWord(4), 257u);
    EXPECT_EQ(HeaderWord(8), 512u);
    EXPECT_EQ(PathsIn(), paths);
    RecycleIndex index(kRootBin, false);
    std::wstring original;
    EXPECT_EQ(index.FindEntry(L"f0.txt", &original), 0);
    EXPECT_EQ(original, paths[0]);
    EXPECT_EQ(index.FindEntry(L"F256.TXT", &original), 256);
}

// Two files of one name: the second replaces the first in the bin, and the first one's entry goes
// with it, so that nothing restores or trims the second in the first one's name.
TEST_F(RecycleMove, ASameNamedFileReplacesTheOneInTheBinAndItsEntry) {
    device.WriteFile(L"\\A\\x.txt", "first file");
    device.WriteFile(L"\\B\\x.txt", "second");
    ASSERT_EQ(MoveToRecycleBin(L"\\A\\x.txt", 10), 0u);
    SetFileAttributesW(device.Host(L"\\~Recycled\\x.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(MoveToRecycleBin(L"\\B\\x.txt", 10), 0u);
    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\x.txt"), "second");
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\B\\x.txt"}));
    EXPECT_EQ(ReadIndex().model.Total(), 6u);
}

TEST_F(RecycleMove, AnEntryLeftWithoutItsFileIsForgottenWhenTheNameComesAgain) {
    device.WriteFile(L"\\A\\x.txt", "first");
    device.WriteFile(L"\\B\\x.txt", "second");
    ASSERT_EQ(MoveToRecycleBin(L"\\A\\x.txt", 10), 0u);
    DeleteFileW(device.Host(L"\\~Recycled\\x.txt").c_str());
    ASSERT_EQ(MoveToRecycleBin(L"\\B\\x.txt", 10), 0u);
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\B\\x.txt"}));
}

// What the bin cannot take is left where it is: the engine tells the user before it goes for good.
TEST_F(RecycleMove, FilesTheBinCannotTakeAreLeftAlone) {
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
    EXPECT_EQ(PathsIn(kCardBin), (std::vector<std::wstring>{L"\\Storage Card\\f1", L"\\Storage Card\\f2",
                                                            L"\\Storage Card\\f3"}));
    EXPECT_FALSE(device.Exists(L"\\Storage Card\\~Recycled\\f0"));
    EXPECT_TRUE(device.Exists(L"\\Storage Card\\~Recycled\\f1"));
}

// A second operation on the bin goes on without the index and never changes it.
TEST_F(RecycleMove, WhileTheIndexIsHeldAFileGoesInUnrecorded) {
    device.WriteFile(L"\\A\\first.txt", "1");
    device.WriteFile(L"\\A\\second.txt", "2");
    ASSERT_EQ(MoveToRecycleBin(L"\\A\\first.txt", 10), 0u);
    const std::vector<uint8_t> before = IndexBytesOf();
    {
        RecycleIndex holder(kRootBin, false);
        ASSERT_TRUE(holder.IsValid());
        EXPECT_EQ(MoveToRecycleBin(L"\\A\\second.txt", 10), 0u);
    }
    EXPECT_TRUE(device.Exists(L"\\~Recycled\\second.txt"));
    EXPECT_EQ(IndexBytesOf(), before);
}

TEST_F(RecycleMove, ADamagedIndexIsSetAsideWhenTheNextFileComesIn) {
    RawIndex damaged = IndexOf({L"\\A\\old.txt"}, {3});
    damaged.slots[0].offset = 0x7FFFFFFF;
    PutIndex(kRootBin, Bytes(damaged));
    device.WriteFile(L"\\~Recycled\\old.txt", "old");
    device.WriteFile(L"\\A\\new.txt", "new");
    ASSERT_EQ(MoveToRecycleBin(L"\\A\\new.txt", 10), 0u);
    EXPECT_EQ(AsBytes(device.ReadFile(SetAsidePath(kRootBin, 1))), Bytes(damaged));
    EXPECT_EQ(device.ReadFile(L"\\~Recycled\\old.txt"), "old");
    EXPECT_EQ(PathsIn(), (std::vector<std::wstring>{L"\\A\\new.txt"}));
}

} // namespace
