// Path helpers, dates and times.
#include "DateTime.h"
#include "Paths.h"
#include "TestSupport.h"
#include "handles/UniqueHandle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One join case. The rows expect '/' after a URL folder and '\\' after a local one, a doubled
// separator reduced to one, and an empty name that leaves a trailing separator.
struct JoinCase {
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* expected;
};

class JoinPaths : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinPaths, PutOneSeparatorOfTheRightKind) {
    const JoinCase c = GetParam();
    wchar_t buffer[MAX_PATH];
    ASSERT_TRUE(common::JoinPath(buffer, MAX_PATH, c.folder, c.name));
    EXPECT_STREQ(buffer, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JoinPaths,
    testing::Values(JoinCase{L"\\My Documents", L"a.txt", L"\\My Documents\\a.txt"},
                    JoinCase{L"\\My Documents\\", L"\\a.txt", L"\\My Documents\\a.txt"},
                    JoinCase{L"\\My Documents\\", L"a.txt", L"\\My Documents\\a.txt"},
                    JoinCase{L"\\", L"a.txt", L"\\a.txt"}, JoinCase{L"\\dir", L"", L"\\dir\\"},
                    JoinCase{L"http://host/folder", L"file.jpg", L"http://host/folder/file.jpg"},
                    JoinCase{L"HTTPS://host/folder/", L"/file.jpg", L"HTTPS://host/folder/file.jpg"},
                    JoinCase{L"http://host/folder", L"a\\b", L"http://host/folder/a\\b"}));

// Eight characters hold seven plus the terminator. "\\folder\\name" needs twelve, so the join
// fails and leaves an empty string. "\\ab\\cd" needs six and fits.
TEST(Paths, JoinRefusesWhatDoesNotFit) {
    wchar_t buffer[8] = L"#######";
    EXPECT_FALSE(common::JoinPath(buffer, 8, L"\\folder", L"name"));
    EXPECT_STREQ(buffer, L"");
    EXPECT_TRUE(common::JoinPath(buffer, 8, L"\\ab", L"cd"));
    EXPECT_STREQ(buffer, L"\\ab\\cd");
}

// FileNameOf gives the text after the last separator, nullptr when there is no separator, and an
// empty string when the path ends in one.
TEST(Paths, FileNameOfUsesTheSeparatorOfThePath) {
    EXPECT_STREQ(common::FileNameOf(L"\\dir\\file.txt"), L"file.txt");
    EXPECT_STREQ(common::FileNameOf(L"http://host/a/b.jpg"), L"b.jpg");
    EXPECT_STREQ(common::FileNameOf(L"c:/dir/x\\y"), L"y") << "local paths split at backslashes only";
    EXPECT_EQ(common::FileNameOf(L"plain"), nullptr);
    EXPECT_STREQ(common::FileNameOf(L"\\dir\\"), L"");
}

TEST(Paths, ReplaceFileNameKeepsTheFolderAndRefusesOverlongResults) {
    wchar_t out[MAX_PATH];
    ASSERT_TRUE(common::ReplaceFileName(out, L"\\dir\\old.txt", L"new.txt"));
    EXPECT_STREQ(out, L"\\dir\\new.txt");
    // A name that starts with a backslash replaces the whole path, not only the file name.
    ASSERT_TRUE(common::ReplaceFileName(out, L"\\dir\\old.txt", L"\\other\\whole.txt"));
    EXPECT_STREQ(out, L"\\other\\whole.txt");
    const std::wstring longName(252, L'n'); // "\\folder\\" and this make 260 characters
    // With the terminator the result would need 261 characters, one more than MAX_PATH, so it is
    // refused and the output is left empty.
    EXPECT_FALSE(common::ReplaceFileName(out, L"\\folder\\x", longName.c_str()));
    EXPECT_STREQ(out, L"");
}

// Only the last two digits of the year are written, so 2100 gives 00; day and month are
// zero-padded to two digits.
TEST(DateTime, TheFallbackDateWritesTheYearWithinItsCentury) {
    const struct {
        WORD year, month, day;
        const wchar_t* expected;
    } cases[] = {{1999, 12, 31, L"31/12/99"}, {2009, 3, 7, L"07/03/09"}, {2100, 1, 1, L"01/01/00"}};
    for (const auto& c : cases) {
        SYSTEMTIME time = {};
        time.wYear = c.year;
        time.wMonth = c.month;
        time.wDay = c.day;
        wchar_t text[32];
        common::FallbackDate(time, text, 32);
        EXPECT_STREQ(text, c.expected);
    }
    SYSTEMTIME time = {};
    time.wHour = 7;
    time.wMinute = 5;
    wchar_t text[16];
    // The fallback time is hours and minutes, each zero-padded.
    common::FallbackTime(time, text, 16);
    EXPECT_STREQ(text, L"07:05");
}

TEST(DateTime, FileTimesHaveADateAndAMinuteAndZeroHasNone) {
    wchar_t text[64];
    FILETIME zero = {};
    // A zero FILETIME gives no text from FormatFileTime but still gives a date from
    // FormatFileDate.
    EXPECT_STREQ(common::FormatFileTime(zero, text, 64, false), L"");
    EXPECT_STRNE(common::FormatFileDate(zero, text, 64, false), L"") << "a zero date is formatted like any other";
    // The fields in SYSTEMTIME order: 2011, month 4, day of week 0, day 9, 13:45:30, 0
    // milliseconds.
    SYSTEMTIME st = {2011, 4, 0, 9, 13, 45, 30, 0};
    FILETIME time;
    SystemTimeToFileTime(&st, &time);
    const std::wstring both = common::FormatFileTime(time, text, 64, false);
    const std::wstring date = common::FormatFileDate(time, text, 64, false);
    // The combined text must start with the date text and carry the minute 45. The search for the
    // seconds starts after the date, so digits in the date cannot count as seconds.
    EXPECT_EQ(both.substr(0, date.size()), date);
    EXPECT_NE(both.find(L"45"), std::wstring::npos);
    EXPECT_EQ(both.find(L"30", date.size()), std::wstring::npos) << "no seconds";
}

// The fixture builds a new TempDevice for each test.
class MoveOrRename : public testing::Test {
protected:
    testing_support::TempDevice device;
};

TEST_F(MoveOrRename, ReplacesAnExistingFileAndKeepsItWhenTheSourceIsMissing) {
    device.WriteFile(L"\\a.txt", "new");
    device.WriteFile(L"\\b.txt", "old");
    // Moving onto an existing file replaces it. The second move fails because the source is gone,
    // and the target keeps the content moved the first time.
    EXPECT_TRUE(common::MoveOrRename(L"\\a.txt", L"\\b.txt"));
    EXPECT_EQ(device.ReadFile(L"\\b.txt"), "new");
    EXPECT_FALSE(device.Exists(L"\\a.txt"));
    EXPECT_FALSE(common::MoveOrRename(L"\\a.txt", L"\\b.txt"));
    EXPECT_EQ(device.ReadFile(L"\\b.txt"), "new") << "a failed move leaves the target alone";
}

TEST_F(MoveOrRename, NeverRemovesAFolderThatIsInTheWay) {
    device.WriteFile(L"\\src.txt", "s");
    device.WriteFile(L"\\dest\\inside.txt", "keep me");
    // The target is a folder that holds a file. The move fails, and both that file and the source
    // stay as they were.
    EXPECT_FALSE(common::MoveOrRename(L"\\src.txt", L"\\dest"));
    EXPECT_EQ(device.ReadFile(L"\\dest\\inside.txt"), "keep me");
    EXPECT_EQ(device.ReadFile(L"\\src.txt"), "s");
}

TEST_F(MoveOrRename, MovesFoldersWithTheirContentsAndRenamesByCase) {
    device.WriteFile(L"\\from\\a.txt", "a");
    device.WriteFile(L"\\from\\sub\\b.txt", "b");
    EXPECT_TRUE(common::MoveOrRename(L"\\from", L"\\to"));
    EXPECT_EQ(device.ReadFile(L"\\to\\sub\\b.txt"), "b");
    EXPECT_FALSE(device.Exists(L"\\from"));
    // A rename that changes only the case of the name succeeds.
    EXPECT_TRUE(common::MoveOrRename(L"\\to\\a.txt", L"\\to\\A.TXT"));
    EXPECT_EQ(device.ReadFile(L"\\to\\A.TXT"), "a");
}

TEST_F(MoveOrRename, RefusesToMoveAFolderIntoItself) {
    device.WriteFile(L"\\A\\B\\f.txt", "f");
    // Both a subfolder path and the same folder spelled in another case count as inside the
    // source, so neither move happens.
    EXPECT_FALSE(common::MoveOrRename(L"\\A", L"\\A\\B\\C"));
    EXPECT_FALSE(common::MoveOrRename(L"\\A", L"\\a\\inside"));
    EXPECT_EQ(device.ReadFile(L"\\A\\B\\f.txt"), "f");
    EXPECT_FALSE(device.Exists(L"\\A\\B\\C"));
    EXPECT_TRUE(common::MoveOrRename(L"\\A", L"\\AB")) << "a sibling whose name starts the same is no subfolder";
}

TEST_F(MoveOrRename, CopiesBetweenVolumesAndRemovesTheSourceOnlyAfterwards) {
    // /dev/shm is another file system than the device root's: a rename across it cannot work.
    if (GetFileAttributesW(L"Z:\\dev\\shm") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no second volume";
    // The process id in the folder name keeps runs from different processes apart.
    const std::wstring other = L"Z:\\dev\\shm\\vsh-move-" + std::to_wstring(GetCurrentProcessId());
    device.WriteFile(L"\\tree\\a.txt", "a");
    device.WriteFile(L"\\tree\\sub\\b.txt", "bb");
    device.WriteFile(L"\\single.txt", "single");
    ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr));
    // A whole folder tree moves across the volumes, and the source is gone afterwards.
    EXPECT_TRUE(common::MoveOrRename(L"\\tree", (other + L"\\tree").c_str()));
    EXPECT_FALSE(device.Exists(L"\\tree"));
    EXPECT_NE(GetFileAttributesW((other + L"\\tree\\sub\\b.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(common::MoveOrRename(L"\\single.txt", (other + L"\\single.txt").c_str()));
    EXPECT_FALSE(device.Exists(L"\\single.txt"));
    // A newer file with the same name then replaces the one already moved.
    device.WriteFile(L"\\single.txt", "newer");
    EXPECT_TRUE(common::MoveOrRename(L"\\single.txt", (other + L"\\single.txt").c_str())) << "replaces the target";
    char text[16] = {};
    {
        // The braces end the file object before the text is compared and the folder is removed.
        const platform::UniqueFile file(CreateFileW((other + L"\\single.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                    nullptr, OPEN_EXISTING, 0, nullptr));
        DWORD read = 0;
        ReadFile(file.Get(), text, sizeof(text) - 1, &read, nullptr);
    }
    EXPECT_STREQ(text, "newer");
    // The folder on the other volume is removed here explicitly.
    testing_support::RemoveTree(other);
}

TEST(Files, SizeAndSubfolders) {
    testing_support::TempDevice device;
    device.WriteFile(L"\\d\\f.bin", std::string(1234, 'x'));
    // GetFileSize32 returns 0xFFFFFFFF for a missing file.
    EXPECT_EQ(common::GetFileSize32(L"\\d\\f.bin"), 1234u);
    EXPECT_EQ(common::GetFileSize32(L"\\missing"), 0xFFFFFFFFu);
    // A folder that holds only a file has no subfolders. Making one changes that, and the root
    // counts because \d lies in it.
    EXPECT_FALSE(common::HasSubfolders(L"\\d"));
    device.MakeFolder(L"\\d\\sub");
    EXPECT_TRUE(common::HasSubfolders(L"\\d"));
    EXPECT_TRUE(common::HasSubfolders(L"\\"));
}

} // namespace
