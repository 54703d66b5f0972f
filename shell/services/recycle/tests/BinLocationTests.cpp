// Where a file's bin lies, and which names from an index may become file names in a bin.
#include "recycle/BinLocation.h"
#include "RecycleFixture.h"

using namespace shell;
using namespace recycletest;

namespace {

class RecycleBinLocation : public RecycleTest {};

TEST_F(RecycleBinLocation, AStorageCardHasItsOwnBinAndEverythingElseUsesTheRoots) {
    device.MakeFolder(L"\\My Documents");
    const struct {
        const wchar_t* path;
        const wchar_t* bin;
    } cases[] = {
        {L"\\Storage Card\\a.txt", kCardBin}, {L"\\storage card\\Deep\\a.txt", L"\\storage card\\~Recycled"},
        {L"\\Storage Card", kRootBin}, // the card itself lies in the root
        {L"\\My Documents\\a.txt", kRootBin}, {L"\\a.txt", kRootBin},
        {L"\\Missing\\a.txt", kRootBin},      {L"C:\\a.txt", L""},
        {L"\\\\server\\share\\a.txt", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BinFolderOf(c.path), c.bin) << testing_support::Narrow(c.path);
}

TEST_F(RecycleBinLocation, EveryMountedCardHasABin) {
    registry.SetMultiString(L"Software\\Vendra\\Device", L"StorageCards", {L"Storage Card", L"SD", L"Gone"});
    device.MakeFolder(L"\\SD");
    EXPECT_EQ(AllBinFolders(), (std::vector<std::wstring>{kRootBin, kCardBin, L"\\SD\\~Recycled"}));
}

TEST(RecycleNames, OnlyPlainNamesThatAreNotTheBinsOwnBecomeFileNames) {
    const struct {
        const wchar_t* original;
        const wchar_t* name;
    } cases[] = {
        {L"\\My Documents\\report.doc", L"report.doc"},
        {L"\\a\\..", L""},
        {L"\\a\\", L""},
        {L"\\a\\x:y", L""},
        {L"\\a\\b/c", L""},
        {L"\\a\\CON", L""},
        {L"\\a\\~Recycle.rrb", L""},
        {L"\\a\\~recycle.RRB2", L""},
        {L"\\a\\~Recycle.BAD", L""},
        {L"\\a\\~Recycle.rrb.bad", L"~Recycle.rrb.bad"},
        {L"\\a\\~Recycle.rrbx", L"~Recycle.rrbx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecycledNameOf(c.original), c.name) << testing_support::Narrow(c.original);
}

TEST(RecycleNames, FilesGoBackOnlyToPlainDevicePaths) {
    const struct {
        const wchar_t* path;
        bool restorable;
    } cases[] = {
        {L"\\My Documents\\a.txt", true},
        {L"\\a.txt", true},
        {L"C:\\Windows\\a.txt", false},
        {L"\\\\server\\share\\a.txt", false},
        {L"\\a\\..\\..\\a.txt", false},
        {L"\\a\\\\a.txt", false},
        {L"\\a\\b.", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRestorablePath(c.path), c.restorable) << testing_support::Narrow(c.path);
    EXPECT_TRUE(IsRestorablePath(L"\\" + std::wstring(258, L'x')));
    EXPECT_FALSE(IsRestorablePath(L"\\" + std::wstring(259, L'x')));
}

} // namespace
