// The list view's items over the in-memory namespace: browsing, sorting with folders first in both
// directions, the filter with its matched parts, renames, removals and copies, 64-bit totals, the
// strips' labels and position answers, failures, and a folder of 100,000 items.
#include "listview/ExtensionImageCache.h"
#include "listview/ListModel.h"
#include "listview/NameFilter.h"

#include "FakeNamespace.h"
#include "scrollbar/BarProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

// The enumeration flags every Browse in these tests passes: folders, files and kEnumNoFilter.
constexpr uint32_t kEverything = kEnumFolders | kEnumFiles | kEnumNoFilter;

// Reads the display name through the item's own handler; an index with no item gives an empty
// string.
std::wstring NameAt(const ListModel& model, int index) {
    PIDL item = model.Item(index);
    wchar_t name[MAX_PATH];
    return item ? item->handler->GetDisplayName(item, kShowFileName, name, MAX_PATH) : L"";
}

// Walks rows 0 to Count() - 1, so a filtered model yields only the rows the filter lets through,
// in their current order.
std::vector<std::wstring> Names(const ListModel& model) {
    std::vector<std::wstring> names;
    for (int i = 0; i < model.Count(); ++i) names.push_back(NameAt(model, i));
    return names;
}

class ListModelTest : public testing::Test {
  protected:
    // Six children of \d: two folders, Report.txt of 300 bytes, banana.jpg of 100, apple.png of
    // 200, and Big.iso, which holds no data but reports 5 GiB (5 << 30 = 5,368,709,120 bytes),
    // past what 32 bits hold.
    void SetUp() override {
        ns.AddFolder(L"\\d\\zeta");
        ns.AddFolder(L"\\d\\alpha");
        ns.AddFile(L"\\d\\Report.txt", std::string(300, 'r'));
        ns.AddFile(L"\\d\\banana.jpg", std::string(100, 'b'));
        ns.AddFile(L"\\d\\apple.png", std::string(200, 'a'));
        ns.AddFile(L"\\d\\Big.iso", "")->reportedSize = 5ull << 30;
        folder = ns.MakeItem(L"\\d");
    }
    void TearDown() override { fake::FakeNamespace::FreeItem(folder); }

    fake::FakeNamespace ns;
    PIDL folder = nullptr;
};

TEST_F(ListModelTest, BrowseSortsByNameWithFoldersFirstInBothDirections) {
    ListModel model;
    ASSERT_EQ(model.Browse(folder, kEverything, kShowFileName, nullptr, nullptr, nullptr), 6);
    // Names compare ignoring case (Big between banana and Report), and both folders come before
    // every file.
    EXPECT_EQ(Names(model), (std::vector<std::wstring>{L"alpha", L"zeta", L"apple.png", L"banana.jpg", L"Big.iso",
                                                       L"Report.txt"}));
    // A tap on the size column, then another: ascending, then descending; folders stay on top.
    model.SortBy(kShowSize, false);
    EXPECT_TRUE(model.Ascending());
    // Ascending by size: banana 100, apple 200, Report 300, Big 5 GiB, with the folders still
    // first.
    EXPECT_EQ(Names(model), (std::vector<std::wstring>{L"alpha", L"zeta", L"banana.jpg", L"apple.png", L"Report.txt",
                                                       L"Big.iso"}));
    model.SortBy(kShowSize, false);
    EXPECT_FALSE(model.Ascending());
    EXPECT_TRUE(model.IsFolder(0));
    EXPECT_TRUE(model.IsFolder(1));
    EXPECT_EQ(NameAt(model, 2), L"Big.iso");
    // Message 4296: the same kind reverses; the ascending bit forces; a new kind may keep direction.
    EXPECT_TRUE(model.SetSort(kShowSize, false));
    EXPECT_TRUE(model.Ascending());
    // With kSortFoldersFirst added, the same kind is not reversed again: the order stays
    // ascending.
    EXPECT_TRUE(model.SetSort(kShowSize | kSortFoldersFirst, false));
    EXPECT_TRUE(model.Ascending());
    model.SortBy(kShowSize, false); // descending
    EXPECT_TRUE(model.SetSort(kShowFileName, true));
    EXPECT_FALSE(model.Ascending()) << "a new kind keeps the direction when asked";
    // Kinds 0 and 255 are refused.
    EXPECT_FALSE(model.SetSort(0, false));
    EXPECT_FALSE(model.SetSort(255, false));
}

TEST_F(ListModelTest, FilterShowsMatchesWithTheirPartsAndEmptyRestoresTheOrder) {
    ListModel model;
    model.Browse(folder, kEverything, kShowFileName, nullptr, nullptr, nullptr);
    const std::vector<std::wstring> all = Names(model);
    // The match is anchored at the start: banana.jpg holds an "a" but does not begin with one, so
    // only alpha and apple.png remain, and row 1 is apple.png.
    EXPECT_EQ(model.SetFilter(L"a"), 2); // alpha, apple.png
    int start = -1, length = -1;
    model.MatchOf(1, &start, &length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 1);
    // The leading star lets the match start anywhere and case is ignored: in "Report.txt" the part
    // starts at index 2 and covers "port".
    EXPECT_EQ(model.SetFilter(L"*PORT"), 1);
    model.MatchOf(0, &start, &length);
    EXPECT_EQ(NameAt(model, 0), L"Report.txt");
    EXPECT_EQ(start, 2);
    EXPECT_EQ(length, 4);
    // Only Big.iso: in banana.jpg the "?" takes the "a" but "g" then meets "n".
    EXPECT_EQ(model.SetFilter(L"b?g"), 1);
    EXPECT_EQ(model.SetFilter(L"xyz"), 0);
    EXPECT_EQ(model.SetFilter(L""), 6);
    EXPECT_EQ(Names(model), all);
    // A new sort drops the filter and shows everything.
    model.SetFilter(L"a");
    // A sort after a filter shows all six rows again and leaves the filter empty.
    model.SortBy(kShowSize, false);
    EXPECT_EQ(model.Count(), 6);
    EXPECT_TRUE(model.Filter().empty());
}

TEST(ListNameFilter, AnchoredAtTheStartWithWildcards) {
    // "r*t" stops at the first t, covering "Report" (6 characters); "*" over "x" is an empty part
    // at 0; "**a" over "banana" finds the earliest "a", at index 1.
    struct Case {
        const wchar_t* filter;
        const wchar_t* name;
        bool matches;
        int start, length;
    } cases[] = {
        {L"rep", L"Report.txt", true, 0, 3},     {L"port", L"Report.txt", false, 0, 0},
        {L"*port", L"Report.txt", true, 2, 4},   {L"r*t", L"Report.txt", true, 0, 6},
        {L"r?p", L"Report.txt", true, 0, 3},     {L"*", L"x", true, 0, 0},
        {L"**a", L"banana", true, 1, 1},         {L"报", L"报告 1.txt", true, 0, 1},
        {L"x*y*z", L"x1y2z3", true, 0, 5},       {L"x*y*z", L"x1y2", false, 0, 0},
    };
    for (const Case& c : cases) {
        // The trace carries the filter's length in characters, for example 5 for "x*y*z".
        SCOPED_TRACE(testing::Message() << std::string(c.filter, c.filter + wcslen(c.filter)).size());
        NameMatch match;
        EXPECT_EQ(MatchName(c.filter, c.name, &match), c.matches);
        if (c.matches) {
            EXPECT_EQ(match.start, c.start);
            EXPECT_EQ(match.length, c.length);
        }
    }
    // Many stars over a long name stay quick (the walk is pattern × name).
    const std::wstring stars(40, L'*');
    // The name holds no "q", so the match fails; a null match pointer is accepted.
    EXPECT_FALSE(MatchName(stars + L"q", std::wstring(250, L'a'), nullptr));
}

TEST_F(ListModelTest, RenamesRemovalsCopiesAndFinds) {
    ListModel model;
    model.Browse(folder, kEverything, kShowFileName, nullptr, nullptr, nullptr);
    // FindName ignores case; apple.png sits at row 2, after the two folders.
    const int apple = model.FindName(L"APPLE.PNG");
    ASSERT_EQ(apple, 2);
    // Set to 7 so that the reset to -1 by the rename can be seen.
    model.Item(apple)->icon = 7;
    ASSERT_TRUE(model.Rename(apple, L"a much longer name than before.png"));
    EXPECT_EQ(NameAt(model, apple), L"a much longer name than before.png") << "it keeps its place";
    EXPECT_EQ(model.Item(apple)->icon, -1) << "its image is resolved again";
    // Row 99 does not exist, so the rename is refused.
    EXPECT_FALSE(model.Rename(99, L"x"));

    // Removing row 0 (alpha) lowers both counts to 5, as Count and FullCount agree with no filter;
    // row 5 is then past the end.
    ASSERT_TRUE(model.Remove(0));
    EXPECT_EQ(model.Count(), 5);
    EXPECT_EQ(model.FullCount(), 5);
    EXPECT_FALSE(model.Remove(5));

    PIDL outside = ns.MakeItem(L"\\d\\zeta");
    // The view state set on the source is not carried over: the copy is a new item with viewState
    // 0, added as a sixth row.
    outside->viewState = 0x1000000;
    PIDL copy = model.AddCopy(outside);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, outside);
    EXPECT_EQ(copy->viewState, 0u);
    EXPECT_EQ(model.Count(), 6);
    // The source is freed after the copy was made; the copy stays in the model.
    fake::FakeNamespace::FreeItem(outside);
    EXPECT_EQ(model.FindName(L"nothing"), -1);
}

TEST_F(ListModelTest, TotalsAre64BitAndLeaveTheParentEntryOut) {
    ListModel model;
    model.Browse(folder, kEverything, kShowFileName, nullptr, nullptr, nullptr);
    ListTotals all, chosen;
    // Rows 2 and 4 are apple.png (200 bytes) and Big.iso (5 GiB); 99 is past the end and counts
    // for nothing. The folder sums 300 + 100 + 200 bytes plus 5 GiB, a total that needs 64 bits.
    model.Totals({2, 4, 99}, &all, &chosen);
    EXPECT_EQ(all.folders, 2u);
    EXPECT_EQ(all.files, 4u);
    EXPECT_EQ(all.bytes, (5ull << 30) + 600);
    EXPECT_EQ(chosen.files, 2u); // apple.png and Big.iso; 99 is no item
    EXPECT_EQ(chosen.bytes, (5ull << 30) + 200);
}

TEST_F(ListModelTest, LabelsAndPositionAnswersForTheStrips) {
    ListModel model;
    model.Browse(folder, kEverything, kShowFileName, nullptr, nullptr, nullptr);
    EXPECT_EQ(model.LabelType(), kLabelLetters);
    int first = -1, last = -1;
    // The letter strip covers rows 2 to 5, the four files.
    ASSERT_TRUE(model.Range(kLabelLetters, &first, &last));
    EXPECT_EQ(first, 2) << "the folders at the head are not indexed";
    EXPECT_EQ(last, 5);
    EXPECT_STREQ(static_cast<const wchar_t*>(model.Label(3, kLabelLetters)), L"banana.jpg");
    int32_t values[2] = {L'b', 0};
    // Of 6 rows, 2 are visible. Files are apple 2, banana 3, Big 4, Report 5, and a query for "b"
    // lands on the first file from b on, row 3.
    EXPECT_EQ(model.AnswerPositionQuery(values, kLabelLetters, 1, 6, 2), 3);
    values[0] = L'Q';
    // "Q" finds the first name at or after it ignoring case, Report at 5; "z" finds nothing, as
    // only the folder zeta lies there and folders are not indexed.
    EXPECT_EQ(model.AnswerPositionQuery(values, kLabelLetters, 1, 6, 2), 5); // Report
    values[0] = L'z';
    EXPECT_EQ(model.AnswerPositionQuery(values, kLabelLetters, 1, 6, 2), -1);

    model.SortBy(kShowSize, false);
    // The label kind follows the sort: size, then size with kLabelDescending after the second tap.
    EXPECT_EQ(model.LabelType(), kLabelSize);
    model.SortBy(kShowSize, false);
    EXPECT_EQ(model.LabelType(), kLabelSize | kLabelDescending);
    model.SortBy(kShowSize, false); // ascending again: banana, apple, Report, Big
    // Half way down the scrollable rows (6 rows, 2 visible): item 2, whose size comes back.
    int32_t percent[2] = {0, 50};
    // Rows are alpha, zeta, banana, apple, Report, Big. With 6 rows and 2 visible, 4 rows scroll;
    // half of 4 is row 2, banana.jpg, and its size, 100, comes back in percent[0].
    EXPECT_EQ(model.AnswerPositionQuery(percent, kRegionPercent | kLabelSize, 1, 6, 2), 2);
    EXPECT_EQ(percent[0], 100);
    int32_t none[2] = {0, 50};
    EXPECT_EQ(model.AnswerPositionQuery(none, kRegionPercent | kLabelSize, 1, 2, 2), -1) << "nothing scrolls";
    EXPECT_EQ(*static_cast<const uint32_t*>(model.Label(5, kLabelSize)), 0xFFFFFFFFu) << "5 GB shows as the most";
}

TEST_F(ListModelTest, FailuresLeaveAnEmptyList) {
    ListModel model;
    // A failure of CreateFolderObject makes Browse return 0 with no rows; the failure table is
    // cleared before each following case.
    ns.Fail().errors[fake::Slot::CreateFolderObject] = static_cast<uint32_t>(E_FAIL);
    EXPECT_EQ(model.Browse(folder, kEverything, kShowFileName, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(model.Count(), 0);
    ns.Fail().errors.clear();
    ns.Fail().errors[fake::Slot::BeginEnum] = static_cast<uint32_t>(E_FAIL);
    EXPECT_EQ(model.Browse(folder, kEverything, kShowFileName, nullptr, nullptr, nullptr), 0);
    ns.Fail().errors.clear();
    // A null folder gives 0, so does an empty folder, and a filter over an empty list matches
    // nothing.
    EXPECT_EQ(model.Browse(nullptr, kEverything, kShowFileName, nullptr, nullptr, nullptr), 0);
    ns.AddFolder(L"\\empty");
    PIDL empty = ns.MakeItem(L"\\empty");
    EXPECT_EQ(model.Browse(empty, kEverything, kShowFileName, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(model.SetFilter(L"abc"), 0);
    fake::FakeNamespace::FreeItem(empty);
}

constexpr int kLargeCount = 100000;

TEST(ListModelLarge, AHundredThousandItemsBrowseSortAndFilter) {
    fake::FakeNamespace ns;
    ns.AddFolder(L"\\big");
    fake::Node* big = ns.Find(L"\\big");
    for (int i = 0; i < kLargeCount; ++i) {
        auto node = std::make_unique<fake::Node>();
        // The nodes are linked straight under \big with their parent set; odd numbers get "photo "
        // names, even numbers "报告 " names.
        node->name = (i % 2 ? L"photo " : L"报告 ") + std::to_wstring(i) + L".jpg";
        node->parent = big;
        big->children.push_back(std::move(node));
    }
    PIDL folder = ns.MakeItem(L"\\big");
    ListModel model;
    const DWORD start = GetTickCount();
    ASSERT_EQ(model.Browse(folder, kEverything, kShowFileName, nullptr, nullptr, nullptr), 100000);
    // Odd numbers beginning with 9: 9 itself, 5 of 91 to 99, 50 of 901 to 999, 500 four-digit and
    // 5,000 five-digit ones: 1 + 5 + 50 + 500 + 5000 = 5556.
    EXPECT_EQ(model.SetFilter(L"photo 9"), 5556);
    // Only "photo 99999.jpg" contains 99999: it is the largest number and odd.
    EXPECT_EQ(model.SetFilter(L"*99999"), 1);
    // A null filter acts as an empty one and restores all 100,000 rows.
    EXPECT_EQ(model.SetFilter(nullptr), 100000);
    // The "photo" rows come before the "报告" rows; the last row holds the largest even number.
    EXPECT_EQ(NameAt(model, 0), L"photo 1.jpg");
    EXPECT_EQ(NameAt(model, 99999), L"报告 99998.jpg");
    // The browse and the three filters together must take under five seconds.
    EXPECT_LT(GetTickCount() - start, 5000u);
    fake::FakeNamespace::FreeItem(folder);
}

} // namespace
} // namespace shell

namespace shell {
namespace {

TEST(ListExtensionCache, KeysAreTheWholeTextAndTheCacheEmptiesItselfPast1000) {
    ExtensionImageCache cache;
    cache.Insert(L"JPG", 5);
    // Keys compare ignoring case: "JPG" is found as "jpg".
    EXPECT_EQ(cache.Find(L"jpg"), 5);
    // Extensions that a four-byte packing of the low bytes would merge stay apart.
    cache.Insert(L"\u0161ab", 7); // š
    cache.Insert(L"\u0261ab", 8); // ɡ: the same low byte
    EXPECT_EQ(cache.Find(L"\u0161ab"), 7);
    EXPECT_EQ(cache.Find(L"\u0261ab"), 8);
    cache.Insert(L"longextension", 9);
    EXPECT_EQ(cache.Find(L"LONGEXTENSION"), 9);
    EXPECT_EQ(cache.Find(L"png"), -1);
    cache.Clear();
    // Exactly 1000 keys fill the cache without emptying it.
    for (int i = 0; i < 1000; ++i) cache.Insert(L"e" + std::to_wstring(i), i);
    EXPECT_EQ(cache.Size(), 1000u);
    EXPECT_EQ(cache.Find(L"e999"), 999);
    // The 1001st insert empties the cache and then stores its own key, so one entry remains.
    cache.Insert(L"one more", 1);
    EXPECT_EQ(cache.Size(), 1u) << "the 1001st extension empties the cache";
    EXPECT_EQ(cache.Find(L"e999"), -1);

    // The extension is the text after the last dot, with its case kept; a name whose only dot is
    // its first character, or with no dot, has none.
    EXPECT_EQ(ExtensionOf(L"photo.JPG"), L"JPG");
    EXPECT_EQ(ExtensionOf(L".profile"), L"");
    EXPECT_EQ(ExtensionOf(L"README"), L"");
    EXPECT_EQ(ExtensionOf(L"a.b.tar"), L"tar");
}

} // namespace
} // namespace shell
