// The table's order, its lookups, the folders it makes up for and their ids.
#include "AllocationHook.h"
#include "archive/EntryTable.h"

#include <gtest/gtest.h>
#include <new>

using namespace zip;

namespace {

// Builds one heap entry whose depth comes from NameDepth and whose folder flag is set exactly when
// the name ends in a backslash, the way the tests spell folders.
EntryPtr Entry(const std::wstring& name, uint32_t offset = 0) {
    auto entry = std::make_unique<ZipEntry>();
    entry->name = name;
    entry->depth = static_cast<int8_t>(NameDepth(name));
    entry->localOffset = offset;
    if (name.back() == L'\\') entry->state |= kStateFolder;
    return entry;
}

// Entries get offsets 100, 200, 300 and so on in the order given, so a test can tell from an
// offset which input an entry came from, and the table is sorted once after all are appended.
EntryTable Table(const std::vector<std::wstring>& names) {
    EntryTable table;
    uint32_t offset = 100;
    for (const auto& name : names) {
        table.Append(Entry(name, offset));
        offset += 100;
    }
    table.Sort();
    return table;
}

// Joins the names in table order with single spaces and marks each synthesized entry with a star,
// for example "a\\* a\\b.txt".
std::wstring Names(const EntryTable& table) {
    std::wstring all;
    for (size_t i = 0; i < table.Size(); ++i) {
        all += (i ? L" " : L"") + table.At(i).name;
        if (table.At(i).state & kStateSynthesized) all += L"*";
    }
    return all;
}

TEST(EntryOrder, ComparesCaseInsensitivelyByCode) {
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        int sign;
    } cases[] = {
        {L"a", L"b", -1},      {L"A", L"a", 0},      {L"Readme.TXT", L"readme.txt", 0},
        {L"a\\", L"a\\b", -1}, {L"a\\b", L"a]", -1}, {L"a b", L"a\\", -1}, // ' ' before '\'
        {L"a_b", L"a\\", 1},   {L"a", L"a\\", -1},   {L"\u00c9", L"\u00e9", 0},
        {L"z", L"\u00e9", -1}, {L"", L"a", -1},
    };
    for (const auto& c : cases) {
        const int result = CompareNames(c.a, c.b);
        // (result > 0) - (result < 0) turns any comparison result into -1, 0 or 1, so only the
        // sign is checked and not its size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, so a comparison that is not symmetric fails
        // here.
        EXPECT_EQ(-((CompareNames(c.b, c.a) > 0) - (CompareNames(c.b, c.a) < 0)), c.sign)
            << c.b << " vs " << c.a;
    }
}

// Space (0x20) and '.' (0x2E) sort before '\\' (0x5C), and '_' (0x5F) sorts after it, so "a b" and
// "a.txt" come before "a\\" and "a_b" comes after every name under "a\\".
TEST(EntryOrder, KeepsEveryFolderSubtreeTogether) {
    EntryTable table =
        Table({L"b.txt", L"a_b", L"a\\c\\d", L"a\\c\\", L"a\\", L"a.txt", L"a\\b.txt", L"a b"});
    EXPECT_EQ(Names(table), L"a b a.txt a\\ a\\b.txt a\\c\\ a\\c\\d a_b b.txt");
    // SubtreeEnd returns one past the last descendant: "a\\" is at 2 and its descendants fill 3 to
    // 5, so the result is 6.
    EXPECT_EQ(table.SubtreeEnd(2), 6u); // a\ spans a\b.txt .. a\c\d
    EXPECT_EQ(table.SubtreeEnd(4), 6u);
    EXPECT_EQ(table.SubtreeEnd(3), 4u); // a file's subtree is itself
}

// A trailing backslash only marks a folder and is not counted, so "a\\b\\" has depth 1, the same
// as "a\\b".
TEST(EntryOrder, CountsDepthAsInnerBackslashes) {
    const struct {
        const wchar_t* name;
        int depth;
    } cases[] = {{L"a", 0}, {L"a\\", 0}, {L"a\\b", 1}, {L"a\\b\\", 1}, {L"a\\b\\c", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(NameDepth(c.name), c.depth) << c.name;
}

TEST(EntryLookup, FindsByModeOrReportsWhy) {
    const EntryTable table = Table({L"a\\", L"a\\b.txt", L"a\\c\\", L"a\\c\\d", L"x.txt"});
    const struct {
        const wchar_t* path;
        Lookup mode;
        Status status;
        size_t index;
    } cases[] = {
        {L"a", Lookup::FileOrFolder, kOk, 0},
        {L"a\\", Lookup::FileOrFolder, kOk, 0},
        {L"A\\B.TXT", Lookup::FileOrFolder, kOk, 1},
        {L"a\\c", Lookup::FileOrFolder, kOk, 2},
        {L"x.txt", Lookup::FileOrFolder, kOk, 4},
        {L"zzz", Lookup::FileOrFolder, kErrFileNotFound, 0},
        {L"a", Lookup::FolderOnly, kOk, 0},
        {L"x.txt", Lookup::FolderOnly, kErrFileNotFound, 0},
        {L"a\\b.txt", Lookup::FolderOnly, kErrFileNotFound, 0},
        {L"a", Lookup::SubtreeEnd, kOk, 4},
        {L"a\\c\\", Lookup::SubtreeEnd, kOk, 4},
        {L"q", Lookup::SubtreeEnd, kOk, 4},
        {L"", Lookup::FileOrFolder, ZIP_E_EMPTY_NAME, 0},
        {L"\\", Lookup::FolderOnly, ZIP_E_EMPTY_NAME, 0},
    };
    for (const auto& c : cases) {
        // 99 is a sentinel, so a successful Find that left the index unwritten would fail the
        // check.
        size_t index = 99;
        EXPECT_EQ(table.Find(c.path, c.mode, &index), c.status) << c.path;
        // The index is checked only on success.
        if (c.status == kOk) {
            EXPECT_EQ(index, c.index) << c.path;
        }
    }
}

// "A\\z" lands after "a\\" because the names compare equal up to the backslash regardless of case,
// and "b.txt" falls between that subtree and "c.txt".
TEST(EntryTable, InsertsAtTheSortedPlace) {
    EntryTable table = Table({L"a\\", L"c.txt"});
    table.Insert(Entry(L"b.txt"));
    table.Insert(Entry(L"A\\z"));
    EXPECT_EQ(Names(table), L"a\\ A\\z b.txt c.txt");
}

TEST(EntryTable, WaitingEntriesAreFoundAndJoinInOrder) {
    // Names go in backwards, so that every one belongs before all the others: 5,000 of them pass
    // through the waiting list many times. Equal names keep the order they came in.
    EntryTable table = Table({L"d\\", L"m.txt"});
    const ZipEntry* twin = nullptr;
    for (int i = 4999; i >= 0; --i) {
        // In this test every Insert is preceded by a ReserveOneMore call, including the extra
        // insert of the twin.
        table.ReserveOneMore();
        wchar_t name[32];
        swprintf(name, 32, L"d\\f%04d", i);
        table.Insert(Entry(name, static_cast<uint32_t>(i)));
        // Each name must be found as soon as it is inserted, while it may still be on the waiting
        // list.
        ASSERT_NE(table.FindEntry(name, Lookup::FileOrFolder), nullptr) << i;
        // The twin differs only in case and has offset 77777, so the checks below can tell it from
        // the original "d\\f2500".
        if (i == 2500) {
            table.ReserveOneMore();
            auto again = Entry(L"D\\F2500", 77777);
            twin = again.get();
            table.Insert(std::move(again));
        }
    }
    EXPECT_NE(table.FindEntry(L"d", Lookup::FolderOnly), nullptr);
    // Only f0000 to f4999 were inserted.
    EXPECT_EQ(table.FindEntry(L"d\\f5000", Lookup::FileOrFolder), nullptr);
    EXPECT_EQ(table.FindEntry(L"m.txt", Lookup::FolderOnly), nullptr);
    size_t index = 0;
    ASSERT_EQ(table.Find(L"d\\f2500", Lookup::FileOrFolder, &index), kOk);
    // Offset 2500 marks the first arrival, so Find returns the earlier of the two equal names and
    // the twin sits right after it.
    EXPECT_EQ(table.At(index).localOffset, 2500u);
    EXPECT_EQ(&table.At(index + 1), twin);
    // 2 starting entries plus 5000 inserted ones plus the twin make 5003.
    ASSERT_EQ(table.Size(), 5003u);
    for (size_t i = 1; i < table.Size(); ++i)
        ASSERT_LE(CompareNames(table.At(i - 1).name, table.At(i).name), 0) << i;
    EXPECT_EQ(table.At(0).name, L"d\\");
    EXPECT_EQ(table.At(5002).name, L"m.txt");
}

// Each case lists the input names and the expected table: a missing level is made once even when
// several names need it, an existing "a\\" is not duplicated, and "A\\b" and "a\\c" share a single
// "A\\" that takes its case from the first name.
TEST(FolderSynthesis, AddsEveryMissingLevelOnce) {
    const struct {
        std::vector<std::wstring> names;
        const wchar_t* expected;
    } cases[] = {
        {{L"a\\b\\c.txt", L"a\\d.txt"}, L"a\\* a\\b\\* a\\b\\c.txt a\\d.txt"},
        {{L"a\\", L"a\\x.txt"}, L"a\\ a\\x.txt"},
        {{L"x\\y\\z\\", L"x.txt"}, L"x.txt x\\* x\\y\\* x\\y\\z\\"},
        {{L"A\\b", L"a\\c"}, L"A\\* A\\b a\\c"},
        {{L"top.txt"}, L"top.txt"},
    };
    for (const auto& c : cases) {
        EntryTable table = Table(c.names);
        // 0x12345678 is the time stamped on every made folder, and 100 is the most folders that
        // may be made.
        ASSERT_EQ(table.SynthesizeFolders(0x12345678, 100), kOk);
        EXPECT_EQ(Names(table), c.expected);
        for (size_t i = 0; i < table.Size(); ++i) {
            const ZipEntry& entry = table.At(i);
            if (!(entry.state & kStateSynthesized)) continue;
            EXPECT_EQ(entry.localOffset, kNoLocalHeader);
            EXPECT_EQ(entry.dosTime, 0x12345678u);
            EXPECT_EQ(entry.depth, NameDepth(entry.name));
        }
    }
}

TEST(FolderSynthesis, StopsAtItsLimitWithoutChangingTheTable) {
    // Three levels are missing; a limit of two refuses, a limit of three makes them.
    EntryTable table = Table({L"a\\b\\c\\d.txt", L"z.txt"});
    EXPECT_EQ(table.SynthesizeFolders(0, 2), ZIP_E_STRUCTURE);
    // A refusal leaves no made folders behind.
    EXPECT_EQ(Names(table), L"a\\b\\c\\d.txt z.txt");
    EXPECT_EQ(table.SynthesizeFolders(0, 3), kOk);
    EXPECT_EQ(Names(table), L"a\\* a\\b\\* a\\b\\c\\* a\\b\\c\\d.txt z.txt");
}

TEST(FolderSynthesis, LeavesTheTableWholeWhenAnAllocationFails) {
    // Pass n arms the hook with n; later passes fail later allocations until a pass runs with no
    // failed allocation, which ends the test.
    for (int64_t n = 0; n < 1000; ++n) {
        EntryTable table = Table({L"a\\b\\c.txt", L"a\\d.txt", L"x\\y\\z.txt"});
        const std::wstring before = Names(table);
        ziptest::FailAllocation(n);
        bool threw = false;
        try {
            table.SynthesizeFolders(0, 100);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        // No allocation failed, so the call ran to completion and must give the full result.
        if (!ziptest::AllocationFailed()) {
            EXPECT_EQ(Names(table), L"a\\* a\\b\\* a\\b\\c.txt a\\d.txt x\\* x\\y\\* x\\y\\z.txt");
            return;
        }
        EXPECT_TRUE(threw) << n;
        EXPECT_EQ(Names(table), before) << n; // no entry lost, none half-moved
    }
    // Reached only if all 1000 passes hit a failing allocation.
    FAIL() << "never ran through";
}

} // namespace
