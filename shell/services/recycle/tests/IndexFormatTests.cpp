// The index as bytes: the name checksum, what the check accepts and refuses, and what is written.
#include "IndexBytes.h"
#include "recycle/IndexFormat.h"
#include "recycle/NameChecksum.h"

#include <gtest/gtest.h>

using namespace shell;
using namespace recycletest;

namespace {

// Parses the whole of a byte vector.
ParsedIndex Parse(const std::vector<uint8_t>& bytes) {
    return ParseIndex(bytes.data(), bytes.size());
}

TEST(RecycleChecksum, IsZlibsCrc32OfTheLowerCasedUtf16Name) {
    // Crc32 takes the value so far as its first argument, and no bytes leave 0 at 0.
    EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(Crc32(0, "1234", 4), "56789", 5), 0xCBF43926u) << "a checksum continues";
    EXPECT_EQ(Crc32(0, "", 0), 0u);
    // Values from Python: zlib.crc32(name.lower().encode('utf-16-le')).
    EXPECT_EQ(NameChecksum(L"ReadMe.TXT"), 0x1314AA4Au);
    EXPECT_EQ(NameChecksum(L"\u62A5\u544A \u00C4.TXT"), 0xD28AF9F4u);
}

TEST(RecycleIndexFormat, ANewIndexIsItsHeaderAndAnEmptyTable) {
    // A default model has capacity 256 and no entries: 16 header bytes plus 256 slots of 12 make
    // 3088 bytes, with the magic stored low byte first.
    const std::vector<uint8_t> bytes = WriteIndex(IndexModel());
    ASSERT_EQ(bytes.size(), 3088u);
    EXPECT_EQ(GetU32(bytes.data()), 0xAAEECCBBu);
    EXPECT_EQ(bytes[0], 0xBB);
    EXPECT_EQ(bytes[3], 0xAA);
    EXPECT_EQ(GetU32(bytes.data() + 4), 0u);
    EXPECT_EQ(GetU32(bytes.data() + 8), 256u);
    EXPECT_EQ(GetU32(bytes.data() + 12), 0u);
    for (size_t i = 16; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST(RecycleIndexFormat, WhatIsWrittenReadsBackTheSame) {
    IndexModel model;
    // 512 slots hold the 300 entries, more than the default 256 could.
    model.capacity = 512;
    // Every third file lies in the bin under a numbered name of its own.
    for (int i = 0; i < 300; ++i)
        model.entries.push_back(
            {NameChecksum(L"f" + std::to_wstring(i)), static_cast<uint32_t>(i * 1000),
             L"\\My Documents\\Sub " + std::to_wstring(i % 7) + L"\\f" + std::to_wstring(i),
             i % 3 ? L"" : L"f" + std::to_wstring(i) + L" (" + std::to_wstring(i) + L")"});
    const std::vector<uint8_t> bytes = WriteIndex(model);
    const ParsedIndex parsed = Parse(bytes);
    ASSERT_EQ(parsed.shape, IndexShape::Current) << parsed.problem;
    EXPECT_EQ(parsed.model.capacity, 512u);
    ASSERT_EQ(parsed.model.entries.size(), 300u);
    for (size_t i = 0; i < 300; ++i) {
        EXPECT_EQ(parsed.model.entries[i].path, model.entries[i].path);
        EXPECT_EQ(parsed.model.entries[i].size, model.entries[i].size);
        EXPECT_EQ(parsed.model.entries[i].checksum, model.entries[i].checksum);
        EXPECT_EQ(parsed.model.entries[i].storedName, model.entries[i].storedName);
    }
    // Strings follow one another in entry order from the start of the string area; a stored name
    // comes between its path and the next, after the path's terminator and the mark.
    const std::wstring& first = model.entries[0].path;
    // Entry 0 has the stored name f0 (0). Entry 1 therefore starts after a 22-character path and
    // its terminator (46 bytes) and after the mark, the name and a terminator (8 units, 16 bytes):
    // offset 62.
    EXPECT_EQ(GetU32(bytes.data() + EntryPosition(0) + 8), 0u);
    EXPECT_EQ(GetU32(bytes.data() + EntryPosition(1) + 8),
              (first.size() + 1) * 2 + (model.entries[0].storedName.size() + 2) * 2);
    const uint8_t* mark = bytes.data() + StringAreaStart(512) + (first.size() + 1) * 2;
    EXPECT_EQ(mark[-2] | mark[-1], 0) << "the path's own terminator";
    EXPECT_EQ(mark[0] | (mark[1] << 8), 0xFFFF);
    // Entry 1 (1 % 3 is not 0) has no stored name, so the gap to entry 2 is its path's bytes
    // alone.
    EXPECT_EQ(GetU32(bytes.data() + EntryPosition(2) + 8) - GetU32(bytes.data() + EntryPosition(1) + 8),
              (model.entries[1].path.size() + 1) * 2)
        << "an entry under its own name carries nothing more";
}

// A stored name is checked like a path: it must end inside the file, before the next path, and
// hold something.
TEST(RecycleIndexFormat, StoredNamesThatOverrunAreRefused) {
    const RawIndex good = IndexOf({L"\\a\\x.txt", L"\\b\\x.txt"}, {1, 2}, false, 256, {L"", L"x (2).txt"});
    ASSERT_EQ(Parse(Bytes(good)).shape, IndexShape::Current);
    EXPECT_EQ(Parse(Bytes(good)).model.entries[1].storedName, L"x (2).txt");
    // The first path and its terminator take 18 bytes, so the second path starts at 18 and its
    // mark at 36.
    const size_t secondPath = Utf16z(L"\\a\\x.txt").size();
    const size_t secondName = secondPath + Utf16z(L"\\b\\x.txt").size(); // at the mark
    struct Case {
        const char* name;
        RawIndex index;
    };
    std::vector<Case> cases;
    {
        RawIndex index = good;
        // Dropping two bytes removes the stored name's terminator.
        index.strings.resize(index.strings.size() - 2);
        cases.push_back({"stored name unterminated", index});
    }
    {
        RawIndex index = good;
        // Only the mark is kept, and a terminator follows it at once.
        index.strings.resize(secondName + 2);
        index.strings.insert(index.strings.end(), {0, 0});
        cases.push_back({"empty stored name", index});
    }
    {
        RawIndex index = good;
        index.strings.resize(secondName + 2);
        // 260 units, one more than the longest path of 259.
        const std::vector<uint8_t> name = Utf16z(std::wstring(260, L'n'));
        index.strings.insert(index.strings.end(), name.begin(), name.end());
        cases.push_back({"stored name too long", index});
    }
    {
        // The first entry claims a stored name that runs into the second entry's path.
        RawIndex index = IndexOf({L"\\a\\x.txt", L"\\b\\y.txt"}, {1, 2});
        // The mark goes right after the first path's terminator, and slot 1 moves on by 2 so that
        // the second path is still found where its slot says; the text after the mark is then that
        // path.
        index.strings.insert(index.strings.begin() + static_cast<ptrdiff_t>(secondPath), {0xFF, 0xFF});
        index.slots[1].offset = static_cast<uint32_t>(secondPath) + 2;
        cases.push_back({"stored name over the next path", index});
    }
    {
        RawIndex index = IndexOf({L"\\a\\x.txt"}, {1});
        // The only path now starts with the mark itself.
        index.strings = Utf16z(L"\xFFFF\\a\\x.txt");
        cases.push_back({"path beginning with the mark", index});
    }
    for (const Case& c : cases)
        EXPECT_EQ(Parse(Bytes(c.index)).shape, IndexShape::Damaged) << c.name;

    IndexModel marked;
    marked.entries = {{0, 1, L"\xFFFF\\a", L""}};
    EXPECT_TRUE(WriteIndex(marked).empty()) << "no path may begin with the mark";
    marked.entries = {{0, 1, L"\\a", std::wstring(260, L'n')}};
    EXPECT_TRUE(WriteIndex(marked).empty()) << "a stored name no longer than a path";
}

TEST(RecycleIndexFormat, TheHeaderTotalSaturatesWhileTheModelCountsIn64Bits) {
    IndexModel model;
    // 0xF0000000 twice is 0x1E0000000, past 32 bits. The header keeps 0xFFFFFFFF while Total sums
    // the parsed entries in 64 bits.
    model.entries = {{1, 0xF0000000u, L"\\a", L""}, {2, 0xF0000000u, L"\\b", L""}};
    const std::vector<uint8_t> bytes = WriteIndex(model);
    EXPECT_EQ(GetU32(bytes.data() + 12), 0xFFFFFFFFu);
    EXPECT_EQ(Parse(bytes).model.Total(), 0x1E0000000ull);
}

TEST(RecycleIndexFormat, AnOlderIndexIsReadWithItsAbsoluteOffsets) {
    // The older magic selects the older shape with absolute offsets; sizes 10 and 20 give 30.
    const RawIndex old = IndexOf({L"\\a\\one.txt", L"\\Storage Card\\two.doc"}, {10, 20}, true);
    const ParsedIndex parsed = Parse(Bytes(old));
    ASSERT_EQ(parsed.shape, IndexShape::Old) << parsed.problem;
    ASSERT_EQ(parsed.model.entries.size(), 2u);
    EXPECT_EQ(parsed.model.entries[1].path, L"\\Storage Card\\two.doc");
    EXPECT_EQ(parsed.model.Total(), 30u);
}

TEST(RecycleIndexFormat, BytesAfterTheLastPathAreAllowed) {
    // An add cut short before its header was written leaves its path (or some of it) behind.
    RawIndex index = IndexOf({L"\\x.txt"}, {5});
    // A stray 0x41, and then 0x42, a zero and 0x43, follow the last terminator; neither makes the
    // index damaged.
    index.strings.push_back(0x41);
    ASSERT_EQ(Parse(Bytes(index)).shape, IndexShape::Current);
    index.strings.insert(index.strings.end(), {0x42, 0, 0x43});
    EXPECT_EQ(Parse(Bytes(index)).shape, IndexShape::Current);
}

// Every claim an index makes is checked before it is believed.
TEST(RecycleIndexFormat, DamagedIndexesAreRefused) {
    const RawIndex good = IndexOf({L"\\a\\one.txt", L"\\b\\two.txt"}, {1, 2});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, RawIndex index) { cases.push_back({name, Bytes(index)}); };
    // No header at all, then 15 bytes, one short of the 16 that the four fields need.
    cases.push_back({"empty file", {}});
    {
        std::vector<uint8_t> bytes = Bytes(good);
        bytes.resize(15);
        cases.push_back({"header cut off", bytes});
    }
    {
        RawIndex index = good;
        index.magic = 0x12345678;
        add("unknown magic", index);
    }
    {
        RawIndex index = good;
        // A zero capacity is refused even with a count of 0 to match it.
        index.capacity = 0;
        index.count = 0;
        add("no slots", index);
    }
    {
        RawIndex index = good;
        index.count = 257;
        add("count above capacity", index);
    }
    {
        std::vector<uint8_t> bytes = Bytes(good);
        // 1000 bytes end inside the 3088-byte table.
        bytes.resize(1000);
        cases.push_back({"table past the end", bytes});
    }
    {
        std::vector<uint8_t> bytes = Bytes(good);
        // The count of 2 stays below this capacity, so only the table's size can show the fault.
        PutU32(bytes.data() + 8, 0x15555555); // 16 + capacity * 12 wraps a 32-bit sum to 12
        cases.push_back({"table size wraps", bytes});
    }
    {
        RawIndex index = good;
        // One past the last byte of the string area, where no path can start.
        index.slots[1].offset = static_cast<uint32_t>(index.strings.size());
        add("offset at the end of the string area", index);
    }
    {
        RawIndex index = good;
        index.slots[0].offset = 0xFFFFFFFF;
        add("offset far outside", index);
    }
    {
        RawIndex index = good;
        index.strings.resize(index.strings.size() - 2);
        add("last path unterminated", index);
    }
    {
        RawIndex index = good;
        // One byte fewer leaves half a terminator and a string area of odd size.
        index.strings.resize(index.strings.size() - 1);
        add("last path cut in its terminator", index);
    }
    {
        RawIndex index = good;
        index.count = 1;
        // One path of 260 characters at offset 0, where slot 0 points; a count of 1 leaves slot 1
        // unread.
        index.strings = Utf16z(std::wstring(260, L'x'));
        add("path longer than a device path", index);
    }
    {
        RawIndex index = good;
        index.slots[1].offset = static_cast<uint32_t>(index.strings.size()) - 2; // the last terminator
        add("empty path", index);
    }
    {
        RawIndex index = good;
        index.count = 3; // the third slot is zero: it points back at the first path
        add("count above the slots written", index);
    }
    {
        RawIndex index = good;
        // Swapped offsets put the second path before the first.
        std::swap(index.slots[0].offset, index.slots[1].offset);
        add("paths out of entry order", index);
    }
    {
        RawIndex index = IndexOf({L"\\a\\one.txt"}, {1}, true);
        index.slots[0].offset = 16; // inside the table
        add("older index: path before the string area", index);
    }
    {
        std::vector<std::wstring> paths(257, L"\\f");
        // Capacity 512 leaves room in the table, yet 257 entries in the older format are refused.
        add("older index with 257 entries", IndexOf(paths, std::vector<uint32_t>(257, 1), true, 512));
    }
    {
        std::vector<uint8_t> bytes = Bytes(good);
        bytes.resize(kMaxIndexBytes + 1, 0);
        cases.push_back({"larger than any index", bytes});
    }
    for (const Case& c : cases) {
        const ParsedIndex parsed = Parse(c.bytes);
        EXPECT_EQ(parsed.shape, IndexShape::Damaged) << c.name;
    }
    // The same fields with good values are fine: the cases above fail for their one fault.
    EXPECT_EQ(Parse(Bytes(good)).shape, IndexShape::Current);
}

TEST(RecycleIndexFormat, ModelsThatCannotBeWrittenGiveNoBytes) {
    IndexModel tooMany;
    // Two entries for a single slot.
    tooMany.capacity = 1;
    tooMany.entries = {{0, 1, L"\\a", L""}, {0, 1, L"\\b", L""}};
    EXPECT_TRUE(WriteIndex(tooMany).empty());
    IndexModel emptyPath;
    emptyPath.entries = {{0, 1, L"", L""}};
    EXPECT_TRUE(WriteIndex(emptyPath).empty());
    IndexModel longPath;
    // A backslash and 259 characters is 260 in all, one too many. After pop_back 259 fit, and the
    // file is the 3088-byte table plus 260 units of path and terminator, 520 bytes.
    longPath.entries = {{0, 1, L"\\" + std::wstring(259, L'x'), L""}};
    EXPECT_TRUE(WriteIndex(longPath).empty());
    longPath.entries[0].path.pop_back();
    EXPECT_EQ(WriteIndex(longPath).size(), 3088u + 520u);
}

} // namespace
