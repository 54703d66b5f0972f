// The pool-backed item array.
#include "FileItems.h"
#include "PidlArray.h"
#include "PrivateHeap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace shell;

namespace {

// Builds find data with the given attributes and low size word, and creates a file item in the
// array's own pool.
PIDL AddFile(PidlArray* array, const wchar_t* name, uint32_t attributes = 0x20, uint32_t size = 0) {
    CeFindData data = {};
    data.attributes = attributes;
    data.sizeLow = size;
    FileItemOptions options;
    options.find = &data;
    options.pool = array;
    return CreateFileItem(name, options);
}

std::vector<std::wstring> Names(PidlArray* array) {
    std::vector<std::wstring> names;
    for (int i = 0; i < array->Count(); ++i) names.push_back(AsFileItem(array->At(i))->name);
    return names;
}

// Releases the array when it goes out of scope. The block size and optional heap go straight to
// the array.
struct ArrayHolder {
    PidlArray* array;
    explicit ArrayHolder(uint32_t block = 16384, PrivateHeap* heap = nullptr) : array(new PidlArray(block, heap)) {}
    ~ArrayHolder() { array->Release(); }
};

TEST(PidlArray, ItemsAreAlignedAndAppendedInOrder) {
    // Blocks of 256 bytes, so the 300-byte item is larger than a block and must still be served.
    ArrayHolder holder(256);
    for (uint32_t bytes : {1u, 3u, 57u, 300u, 8u}) {
        void* item = holder.array->AllocItem(bytes);
        ASSERT_NE(item, nullptr);
        // Every item is aligned for a pointer, whatever the sizes asked before it.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(item) % alignof(void*), 0u);
        EXPECT_EQ(holder.array->At(holder.array->Count() - 1), item);
    }
    EXPECT_EQ(holder.array->Count(), 5);
    // A zero-byte request is refused and adds no entry.
    EXPECT_EQ(holder.array->AllocItem(0), nullptr);
    EXPECT_EQ(holder.array->Count(), 5);
}

// A heap that refuses to grow beyond a small size.
class TinyHeap : public PrivateHeap {
public:
    TinyHeap() { Create(0x4000, 0x4000); }
};

TEST(PidlArray, AnItemTheVectorCouldNotTakeIsNeverHandedOut) {
    auto* heap = new TinyHeap;
    {
        ArrayHolder holder(512, heap);
        std::set<void*> handedOut;
        // Takes 16-byte items until the first null, with a cap of 10000 in case the heap never
        // runs out.
        for (int i = 0; i < 10000; ++i) {
            void* item = holder.array->AllocItem(16);
            if (!item) break;
            handedOut.insert(item);
        }
        ASSERT_LT(handedOut.size(), 10000u) << "the heap must run out for this test";
        // Every item handed out is in the array exactly once, and no entry lacks a handed-out
        // item.
        EXPECT_EQ(static_cast<size_t>(holder.array->Count()), handedOut.size());
        for (int i = 0; i < holder.array->Count(); ++i) EXPECT_EQ(handedOut.count(holder.array->At(i)), 1u);
    }
    heap->Destroy();
}

TEST(PidlArray, RenamingToALongerNameMovesTheRecordWithinThePool) {
    ArrayHolder holder;
    AddFile(holder.array, L"first.txt");
    PIDL item = AddFile(holder.array, L"a.txt");
    AddFile(holder.array, L"last.txt");
    // The record size before the rename, used to measure the growth.
    const uint16_t before = item->cb;

    PIDL renamed = holder.array->RenameItem(1, L"a much longer name.text");
    ASSERT_NE(renamed, nullptr);
    EXPECT_NE(renamed, item);
    EXPECT_EQ(holder.array->At(1), renamed);
    EXPECT_EQ(holder.array->Count(), 3) << "the larger record replaces the old one, it is not appended";
    EXPECT_STREQ(AsFileItem(renamed)->name, L"a much longer name.text");
    // The dot of "a much longer name.text" is at character 18.
    EXPECT_EQ(AsFileItem(renamed)->extOffset, 18);
    // Each added wide character adds 2 bytes: 23 - 5 = 18 characters gives 36 bytes.
    EXPECT_EQ(renamed->cb, before + 2 * (23 - 5));

    PIDL shorter = holder.array->RenameItem(1, L"b.c");
    EXPECT_EQ(shorter, renamed) << "a shorter name stays in place";
    EXPECT_STREQ(AsFileItem(shorter)->name, L"b.c");
    EXPECT_EQ(Names(holder.array), (std::vector<std::wstring>{L"first.txt", L"b.c", L"last.txt"}));

    // With three items, both 3 and -1 are out of range.
    EXPECT_EQ(holder.array->RenameItem(3, L"x"), nullptr);
    EXPECT_EQ(holder.array->RenameItem(-1, L"x"), nullptr);
}

TEST(PidlArray, FindComparesDisplayNamesWithoutCase) {
    ArrayHolder holder;
    for (const wchar_t* name : {L"Alpha.txt", L"beta", L"ALPHA.TXT", L"gamma.doc"}) AddFile(holder.array, name);
    // Kind 7 matches names without regard to case. The third argument is the index to start from:
    // from 1 the next match is "ALPHA.TXT" at 2, and from 3 nothing is left.
    EXPECT_EQ(holder.array->Find(L"alpha.txt", 7, 0), 0);
    EXPECT_EQ(holder.array->Find(L"alpha.txt", 7, 1), 2);
    EXPECT_EQ(holder.array->Find(L"alpha.txt", 7, 3), -1);
    EXPECT_EQ(holder.array->Find(L"GAMMA.DOC", 2, 0), 3) << "the pointer form of kind 2 is the name part";
    EXPECT_EQ(holder.array->Find(L"123B", 3, 0), -1) << "a kind with text only in a buffer is asked again";
    // All items were made with size 0, so under kind 3 "0B" matches the first item and "123B"
    // matches none.
    EXPECT_EQ(holder.array->Find(L"0B", 3, 0), 0);
}

TEST(PidlArray, ColumnSortsKeepFoldersOnTopBothWays) {
    ArrayHolder holder;
    AddFile(holder.array, L"big.bin", 0x20, 5000);
    AddFile(holder.array, L"Zeta", kAttrDirectory);
    AddFile(holder.array, L"small.bin", 0x20, 10);
    AddFile(holder.array, L"alpha", kAttrDirectory);
    AddFile(holder.array, L"mid.bin", 0x20, 700);

    // Ascending by size with folders first; the folders among themselves go by name without case,
    // so "alpha" comes before "Zeta".
    holder.array->SortByColumn(kShowSize | kSortFoldersFirst, +1);
    EXPECT_EQ(Names(holder.array),
              (std::vector<std::wstring>{L"alpha", L"Zeta", L"small.bin", L"mid.bin", L"big.bin"}));
    // Descending without kSortFoldersFirst still puts folders on top, each group now in reverse.
    holder.array->SortByColumn(kShowSize, -1);
    EXPECT_EQ(Names(holder.array),
              (std::vector<std::wstring>{L"Zeta", L"alpha", L"big.bin", L"mid.bin", L"small.bin"}));
}

// Orders by name length only, so names of equal length compare as equal.
int ByLength(PIDL a, PIDL b) {
    return static_cast<int>(wcslen(AsFileItem(a)->name)) - static_cast<int>(wcslen(AsFileItem(b)->name));
}
// Comparisons no order can satisfy: one that changes its answer each time it is asked, and ones that
// call every item smaller (or larger) than every other.
int Inconsistent(PIDL, PIDL) {
    static unsigned state = 12345;
    state = state * 1103515245 + 12345;
    // Steps a linear congruential state and returns -1, 0 or 1 from its upper bits, so repeated
    // questions about one pair get different answers.
    return static_cast<int>((state >> 16) % 3) - 1;
}
int AlwaysLess(PIDL, PIDL) { return -1; }
int AlwaysGreater(PIDL, PIDL) { return 1; }

TEST(PidlArray, SortWithACompareFunctionIsStableAcrossSizes) {
    ArrayHolder holder;
    for (const wchar_t* name : {L"ccc", L"b", L"aa", L"d", L"eee"}) AddFile(holder.array, name);
    holder.array->Sort(ByLength);
    // Equal lengths keep their insertion order: "b" before "d", and "ccc" before "eee".
    EXPECT_EQ(Names(holder.array), (std::vector<std::wstring>{L"b", L"d", L"aa", L"ccc", L"eee"}));

    // Sizes around the run length and the merge widths; names of three lengths in a shuffled order,
    // each carrying its position so that stability shows.
    for (int count : {2, 15, 16, 17, 33, 100, 1000}) {
        ArrayHolder sized;
        std::vector<std::wstring> expected[3];
        for (int i = 0; i < count; ++i) {
            // Lengths cycle 0, 1, 2: i = 1 gives 7 % 3 = 1, i = 2 gives 14 % 3 = 2, and i = 3
            // gives 21 % 3 = 0.
            const int length = (i * 7) % 3;
            // The six-digit suffix is the same width for every item, so the lengths differ only by
            // the 'x' prefix.
            std::wstring name = std::wstring(length, L'x') + std::to_wstring(100000 + i);
            AddFile(sized.array, name.c_str());
            expected[length].push_back(name);
        }
        sized.array->Sort(ByLength);
        std::vector<std::wstring> all;
        for (auto& group : expected) all.insert(all.end(), group.begin(), group.end());
        // Stable means the groups come out by length, each in insertion order.
        EXPECT_EQ(Names(sized.array), all) << count << " items";
    }
}

TEST(PidlArray, AnInconsistentCompareFunctionNeitherLosesNorDuplicatesItems) {
    for (PidlCompare compare : {Inconsistent, AlwaysLess, AlwaysGreater}) {
        for (int count : {5, 17, 205, 3000}) {
            ArrayHolder holder;
            std::multiset<PIDL> before;
            // Every name is "x" but each item pointer is distinct; the multisets compare pointers,
            // so a lost or doubled item shows.
            for (int i = 0; i < count; ++i) before.insert(AddFile(holder.array, L"x"));
            holder.array->Sort(compare);
            ASSERT_EQ(holder.array->Count(), count);
            std::multiset<PIDL> after;
            for (int i = 0; i < count; ++i) after.insert(holder.array->At(i));
            EXPECT_EQ(after, before) << count << " items";
        }
    }
}

TEST(PidlArray, ClearEmptiesTheArrayForReuse) {
    // 64-byte blocks, so the 500 items span many blocks before Clear.
    ArrayHolder holder(64);
    for (int i = 0; i < 500; ++i) ASSERT_NE(AddFile(holder.array, L"some file name.txt"), nullptr);
    holder.array->Clear();
    EXPECT_EQ(holder.array->Count(), 0);
    EXPECT_NE(AddFile(holder.array, L"again"), nullptr);
    EXPECT_EQ(holder.array->Count(), 1);
}

} // namespace
