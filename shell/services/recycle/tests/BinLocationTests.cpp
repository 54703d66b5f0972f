// Where a file's bin lies, which names from an index may name files in a bin, and the numbered names
// a file takes there when its own is taken.
#include "recycle/BinLocation.h"
#include "RecycleFixture.h"

using namespace shell;
using namespace recycletest;

namespace {

class RecycleBinLocation : public RecycleTest {};

// \My Documents exists and \Missing does not, and both give the root's bin, so whether a folder
// exists does not decide its bin. A path on the card keeps the caller's spelling of the card in
// its bin, and drive-letter and UNC paths give an empty string, meaning no bin.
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
    // Each failure names its own path, narrowed for the test output.
    for (const auto& c : cases)
        EXPECT_EQ(BinFolderOf(c.path), c.bin) << testing_support::Narrow(c.path);
}

TEST_F(RecycleBinLocation, EveryMountedCardHasABin) {
    // Three cards are named, but only \SD is made here and \Gone never exists. The expected list
    // has no bin for \Gone and puts the root's bin first, then the cards in the order the registry
    // gives them.
    registry.SetMultiString(L"Software\\Vendra\\Device", L"StorageCards", {L"Storage Card", L"SD", L"Gone"});
    device.MakeFolder(L"\\SD");
    EXPECT_EQ(AllBinFolders(), (std::vector<std::wstring>{kRootBin, kCardBin, L"\\SD\\~Recycled"}));
}

TEST(RecycleNames, OnlyPlainNamesThatAreNotTheBinsOwnNameFilesInABin) {
    const struct {
        const wchar_t* name;
        bool usable;
    } cases[] = {
        {L"report.doc", true},
        {L"report (2).doc", true},
        {L"", false},
        {L"..", false},
        {L"..\\..\\victim.txt", false},
        {L"x:y", false},
        {L"b/c", false},
        {L"CON", false},
        {L"~Recycle.rrb", false},
        {L"~recycle.RRB2", false},
        {L"~Recycle.BAD", false},
        {L"~Recycle.rrb.bad", true},
        {L"~Recycle.rrbx", true},
    };
    // The bin's own file names are refused whatever their case, while longer names that only begin
    // with them pass; empty names, dot-dot, separators, a colon and CON are refused too.
    for (const auto& c : cases)
        EXPECT_EQ(UsableBinName(c.name), c.usable) << testing_support::Narrow(c.name);
}

TEST(RecycleNames, ANumberedNameKeepsTheExtensionLast) {
    const struct {
        const wchar_t* name;
        unsigned n;
        const wchar_t* numbered;
    } cases[] = {
        {L"readme.txt", 2, L"readme (2).txt"},
        {L"archive.tar.gz", 3, L"archive.tar (3).gz"},
        {L"Makefile", 2, L"Makefile (2)"},
        {L".profile", 12, L".profile (12)"},
    };
    // The number goes before the last dot, so archive.tar.gz with 3 becomes archive.tar (3).gz. A
    // name with no dot, or whose only dot is its first character, gets the number at its end. Each
    // numbered name must then be accepted as a name in the bin of the original.
    for (const auto& c : cases) {
        EXPECT_EQ(NumberedName(c.name, c.n), c.numbered) << testing_support::Narrow(c.name);
        EXPECT_TRUE(IsNameInBinOf(c.numbered, c.name)) << testing_support::Narrow(c.numbered);
    }
}

TEST(RecycleNames, AStoredNameMustBeTheFilesOwnOrANumberedOne) {
    const struct {
        const wchar_t* stored;
        const wchar_t* name;
        bool ok;
    } cases[] = {
        {L"readme.txt", L"README.TXT", true},      {L"readme (2).txt", L"readme.txt", true},
        {L"readme (100000).txt", L"readme.txt", true}, {L"readme (1).txt", L"readme.txt", false},
        {L"readme (02).txt", L"readme.txt", false}, {L"readme (x).txt", L"readme.txt", false},
        {L"readme ().txt", L"readme.txt", false},   {L"readme (2).doc", L"readme.txt", false},
        {L"photo.jpg", L"x.lnk", false},           {L"readme (2)", L"readme", true},
        {L"readme(2).txt", L"readme.txt", false},  {L"other (2).txt", L"readme.txt", false},
    };
    // Case does not matter. The number must be 2 or more, without leading zeros, after a single
    // space and before the same extension, and the rest of the name must match.
    for (const auto& c : cases)
        EXPECT_EQ(IsNameInBinOf(c.stored, c.name), c.ok) << testing_support::Narrow(c.stored);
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
    // The length counts the leading backslash: 259 characters in all pass and 260 do not, the same
    // bound WriteIndex keeps for paths.
    EXPECT_TRUE(IsRestorablePath(L"\\" + std::wstring(258, L'x')));
    EXPECT_FALSE(IsRestorablePath(L"\\" + std::wstring(259, L'x')));
}

} // namespace
