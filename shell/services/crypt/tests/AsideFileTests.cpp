// Moving an existing file aside and settling it, on a temporary device.
#include "services/crypt/AsideFile.h"
#include "TestSupport.h"
#include "device/Device.h"
#include "vshell/Types.h"

#include <gtest/gtest.h>

#include <wctype.h>

using namespace shell;

namespace {

constexpr wchar_t kTarget[] = L"\\Out\\file.txt";

// Each test gets its own temporary device with the old file at kTarget, and a generator seeded
// with 7 so that the names MoveAside draws repeat from run to run.
class AsideFileTest : public testing::Test {
  protected:
    void SetUp() override { device.WriteFile(kTarget, "old"); }

    DWORD Attributes(const std::wstring& path) const { return platform::DevGetAttributes(path.c_str()); }
    std::vector<std::wstring> Names() const { return device.List(L"\\Out"); }

    testing_support::TempDevice device;
    std::minstd_rand random{7};
};

struct SettleCase {
    const char* name;
    bool readOnly;
    bool newFileWritten; // the writer got as far as creating its file
    bool succeeded;
    const char* expected; // the content under the target's name afterwards, or null for none
};

// Every case moves the old file aside, lets the writer leave nothing, a short "ne" or the whole
// "new", then settles with the writer's success: only success keeps the new content.
TEST_F(AsideFileTest, TheOldFileStaysUntilTheNewOneIsCompleteAndComesBackWhole) {
    const SettleCase cases[] = {
        {"replaced", false, true, true, "new"},
        {"read-only replaced", true, true, true, "new"},
        {"writer failed half-way", false, true, false, "old"},
        {"read-only, writer failed half-way", true, true, false, "old"},
        {"writer failed before writing", true, false, false, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device.WriteFile(kTarget, "old");
        if (c.readOnly) platform::DevSetAttributes(kTarget, FILE_ATTRIBUTE_READONLY);
        const DWORD before = Attributes(kTarget);

        AsideFile aside;
        ASSERT_EQ(aside.MoveAside(kTarget, before, random), 0u);
        ASSERT_TRUE(aside.Pending());
        const std::wstring temporary = aside.TemporaryPath();
        // The target's path, ".$" and two upper-case hexadecimal digits.
        ASSERT_EQ(temporary.size(), wcslen(kTarget) + 4);
        // With kTarget's 13 characters the temporary path is 17: the target, ".$" and two
        // hexadecimal digits.
        EXPECT_EQ(temporary.compare(0, wcslen(kTarget) + 2, std::wstring(kTarget) + L".$"), 0);
        for (wchar_t digit : temporary.substr(temporary.size() - 2))
            EXPECT_TRUE(iswdigit(digit) || (digit >= L'A' && digit <= L'F'));
        EXPECT_FALSE(device.Exists(kTarget));
        EXPECT_EQ(device.ReadFile(temporary), "old");

        if (c.newFileWritten) device.WriteFile(kTarget, c.succeeded ? "new" : "ne");
        // Settle answers true in all these cases, and the temporary name is gone afterwards
        // whichever way it went.
        EXPECT_TRUE(aside.Settle(c.succeeded));
        EXPECT_FALSE(aside.Pending());
        EXPECT_EQ(Names(), std::vector<std::wstring>{L"file.txt"}) << "no temporary file is left";
        EXPECT_EQ(device.ReadFile(kTarget), c.expected);
        // Attributes are compared only after failure; on success the target holds the writer's new
        // file.
        if (!c.succeeded) {
            EXPECT_EQ(Attributes(kTarget), before) << "read-only comes back with the old file";
        }
        // Clears read-only so that the next case's WriteFile can replace the file.
        platform::DevSetAttributes(kTarget, FILE_ATTRIBUTE_NORMAL);
    }
}

// All 256 suffixes exist beforehand, so no free name remains: MoveAside answers
// ERROR_ALREADY_EXISTS and leaves the target, attributes included, untouched.
TEST_F(AsideFileTest, TheNameSearchEndsWhenEveryNameIsTakenAndLeavesTheTargetAsItWas) {
    platform::DevSetAttributes(kTarget, FILE_ATTRIBUTE_READONLY);
    const DWORD before = Attributes(kTarget);
    for (int byte = 0; byte < 256; ++byte)
        device.WriteFile(std::wstring(kTarget) + AsideSuffix(static_cast<uint8_t>(byte)), "taken");

    AsideFile aside;
    EXPECT_EQ(aside.MoveAside(kTarget, before, random), static_cast<uint32_t>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(aside.Pending());
    EXPECT_EQ(device.ReadFile(kTarget), "old");
    EXPECT_EQ(Attributes(kTarget), before);

    // One free name among 256 is found, whatever the generator draws.
    const std::wstring free = std::wstring(kTarget) + AsideSuffix(0xA7);
    // Freeing just this one name shows that the search reaches a last free name instead of giving
    // up after some random draws.
    platform::DevDeleteFile(free.c_str());
    ASSERT_EQ(aside.MoveAside(kTarget, before, random), 0u);
    EXPECT_EQ(aside.TemporaryPath(), free);
    // Settling as failed puts the old file back under kTarget with its read-only attribute.
    EXPECT_TRUE(aside.Settle(false));
    EXPECT_EQ(device.ReadFile(kTarget), "old");
    EXPECT_EQ(Attributes(kTarget), before);
}

// Target lengths count "\Long\" too: 255 plus the four suffix characters gives 259, which fits;
// 256 gives 260 and MoveAside answers ERROR_FILENAME_EXCED_RANGE.
TEST_F(AsideFileTest, TheTemporaryNameMustFitADevicePath) {
    // "\Long\" and a name: 255 characters leave room for the four of the suffix, 256 do not.
    for (size_t length : {255u, 256u}) {
        SCOPED_TRACE(length);
        const std::wstring target = L"\\Long\\" + std::wstring(length - 6, L'n');
        device.MakeFolder(L"\\Long");
        platform::UniqueFile file(
            platform::DevCreateFile(target.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0));
        if (length == 256) {
            EXPECT_EQ(AsideFile().MoveAside(target.c_str(), FILE_ATTRIBUTE_ARCHIVE, random),
                      static_cast<uint32_t>(ERROR_FILENAME_EXCED_RANGE));
            continue;
        }
        ASSERT_TRUE(file.IsValid());
        file.Reset();
        AsideFile aside;
        EXPECT_EQ(aside.MoveAside(target.c_str(), FILE_ATTRIBUTE_ARCHIVE, random), 0u);
        EXPECT_EQ(aside.TemporaryPath().size(), 259u);
        // No new file was written, so settling as a success leaves nothing under the target name.
        EXPECT_TRUE(aside.Settle(true));
        EXPECT_FALSE(platform::DevPathExists(target.c_str()));
    }
}

// Settle's second argument false says the source is gone, so a failed settle keeps the new file,
// leaves the old one under its temporary name and answers false.
TEST_F(AsideFileTest, ANewFileThatMayBeTheOnlyCopyIsNeverDeleted) {
    AsideFile aside;
    ASSERT_EQ(aside.MoveAside(kTarget, FILE_ATTRIBUTE_ARCHIVE, random), 0u);
    const std::wstring temporary = aside.TemporaryPath();
    device.WriteFile(kTarget, "new");
    EXPECT_FALSE(aside.Settle(false, false));
    EXPECT_EQ(device.ReadFile(kTarget), "new");
    EXPECT_EQ(device.ReadFile(temporary), "old") << "the old file stays under its temporary name";
}

// Destroying an AsideFile without Settle restores the old file under its name.
TEST_F(AsideFileTest, AnUnsettledFileIsPutBackWhenItsNameIsFree) {
    {
        AsideFile aside;
        ASSERT_EQ(aside.MoveAside(kTarget, FILE_ATTRIBUTE_ARCHIVE, random), 0u);
    }
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"file.txt"});
    EXPECT_EQ(device.ReadFile(kTarget), "old");
}

} // namespace
