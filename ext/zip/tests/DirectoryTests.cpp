// Reading the directories other tools write: where the end record is, data in front of the
// archive, and how stored names become table names (safe ones).
#include "archive/NameCodec.h"
#include "archive/ZipArchive.h"
#include "support/ArchiveHelpers.h"
#include "support/MemoryDriver.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

using namespace zip;
using namespace ziptest;

namespace {

const wchar_t kPath[] = L"\\a.zip";

class Directory : public ::testing::Test {
  protected:
    Status Load(const std::string& bytes, uint32_t codePage = kCodePageOem) {
        m_archive.reset();
        m_driver.Put(kPath, bytes);
        m_archive = std::make_unique<ZipArchive>(kPath, &m_driver);
        m_archive->SetCodePage(codePage);
        return m_archive->Mount();
    }
    std::wstring Listing() { return Joined(ListAll(*m_archive)); }

    MemoryDriver m_driver;
    std::unique_ptr<ZipArchive> m_archive;
};

TEST_F(Directory, FindsTheEndRecordBehindCommentsUpTo4095Bytes) {
    const struct {
        size_t comment;
        Status status;
    } cases[] = {{0, kOk}, {1, kOk}, {4095, kOk}, {4096, ZIP_E_STRUCTURE}, {60000, ZIP_E_STRUCTURE}};
    for (const auto& c : cases) {
        ArchiveShape shape;
        shape.comment.assign(c.comment, 'c');
        ASSERT_EQ(Load(BuildZip({StoredEntry("x.txt", "data")}, shape)), c.status) << c.comment;
        if (c.status != kOk) continue;
        EXPECT_EQ(Listing(), L"x.txt");
        EXPECT_EQ(m_archive->Comment().size(), c.comment);
    }
}

TEST_F(Directory, RefusesWhatIsNoArchive) {
    const struct {
        const char* what;
        std::string bytes;
        Status status;
    } cases[] = {
        {"shorter than an end record", std::string(21, 'P'), ZIP_E_STRUCTURE},
        {"no end record", std::string(5000, '\0'), ZIP_E_STRUCTURE},
        {"directory larger than the file", std::string("PK\5\6\0\0\0\0\1\0\1\0\xff\0\0\0\0\0\0\0\0\0", 22),
         ZIP_E_STRUCTURE},
        {"second disk", std::string("PK\5\6\1\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22), ZIP_E_STRUCTURE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Load(c.bytes), c.status) << c.what;
        EXPECT_FALSE(m_archive->IsMounted()) << c.what;
    }
}

TEST_F(Directory, AnEmptyFileIsAnEmptyArchive) {
    ASSERT_EQ(Load(""), kOk);
    EXPECT_EQ(m_archive->EntryCount(), 0u);
    ASSERT_EQ(AddEntry(*m_archive, L"first.txt", "one"), kOk);
    const Bytes written = m_driver.Get(kPath);
    ASSERT_EQ(Load(std::string(written.begin(), written.end())), kOk);
    std::string data;
    EXPECT_EQ(ReadEntry(*m_archive, L"first.txt", &data), kOk);
    EXPECT_EQ(data, "one");
}

TEST_F(Directory, ReadsArchivesWithDataInFront) {
    // Offsets that ignore the prefix (the archive was put behind other data) and offsets that
    // count it (made or adjusted that way) are both found.
    for (bool counted : {false, true}) {
        ArchiveShape shape;
        shape.prefix = "MZ!";
        shape.offsetsCountPrefix = counted;
        ASSERT_EQ(
            Load(BuildZip({StoredEntry("a.txt", "alpha"), DeflatedEntry("b.txt", "bravo bravo")}, shape)),
            kOk);
        std::string data;
        EXPECT_EQ(ReadEntry(*m_archive, L"a.txt", &data), kOk) << counted;
        EXPECT_EQ(data, "alpha");
        EXPECT_EQ(ReadEntry(*m_archive, L"b.txt", &data), kOk) << counted;
        EXPECT_EQ(data, "bravo bravo");
    }
}

TEST_F(Directory, ReadsSixtyFourBitRecords) {
    // Blocks in the central and local headers, a 64-bit end record, both, with data in front that
    // the offsets do not count, a streamed entry with 8-byte sizes in its descriptor, and a count
    // that lost its high bits without 64-bit records.
    const std::string text(5000, 't');
    RawEntry wide = DeflatedEntry("d/wide.txt", text);
    wide.zip64 = true;
    RawEntry streamed = DeflatedEntry("streamed.txt", text);
    streamed.descriptor = true;
    streamed.zip64Descriptor = true;
    const RawEntry plain = StoredEntry("plain.txt", "plain");
    const struct {
        const char* what;
        bool blocks;
        bool end;
        std::string prefix;
    } cases[] = {
        {"blocks", true, false, ""},
        {"end record", false, true, ""},
        {"both", true, true, ""},
        {"both behind data", true, true, std::string(1000, 'x')},
    };
    for (const auto& c : cases) {
        RawEntry first = wide;
        first.zip64 = c.blocks;
        ArchiveShape shape;
        shape.zip64End = c.end;
        shape.prefix = c.prefix;
        ASSERT_EQ(Load(BuildZip({first, streamed, plain}, shape)), kOk) << c.what;
        EXPECT_EQ(Listing(), L"d\\ d\\wide.txt plain.txt streamed.txt") << c.what;
        EntryInfo info;
        ASSERT_EQ(m_archive->GetInfo(L"d\\wide.txt", nullptr, &info), kOk);
        EXPECT_EQ(info.size, text.size()) << c.what;
        std::string data;
        EXPECT_EQ(ReadEntry(*m_archive, L"d\\wide.txt", &data), kOk) << c.what;
        EXPECT_EQ(data, text) << c.what;
        EXPECT_EQ(ReadEntry(*m_archive, L"plain.txt", &data), kOk) << c.what;
        EXPECT_EQ(data, "plain") << c.what;
        // A commit copies them and writes 32-bit records where they suffice.
        ASSERT_EQ(AddEntry(*m_archive, L"new.txt", "new"), kOk) << c.what;
        EXPECT_EQ(ReadEntry(*m_archive, L"streamed.txt", &data), kOk) << c.what;
        EXPECT_EQ(data, text) << c.what;
        const Bytes file = m_driver.Get(kPath);
        EXPECT_EQ(std::string(file.begin(), file.end()).find("PK\6\6"), std::string::npos) << c.what;
    }
    RawEntry shortBlock = wide;
    shortBlock.zip64 = true;
    shortBlock.extra = "";
    std::string bytes = BuildZip({shortBlock});
    // The central block loses its offset: the header still says it is there.
    const size_t block = bytes.rfind(std::string("\1\0\x18\0", 4));
    ASSERT_NE(block, std::string::npos);
    bytes[block + 2] = 16;
    EXPECT_EQ(Load(bytes), ZIP_E_STRUCTURE);
}

TEST_F(Directory, ReadsHeadersBeyondA16BitCount) {
    std::vector<RawEntry> entries;
    for (int i = 0; i < 65536 + 3; ++i)
        entries.push_back(StoredEntry("f" + std::to_string(i), ""));
    ASSERT_EQ(Load(BuildZip(entries)), kOk); // the count says 3
    EXPECT_EQ(m_archive->EntryCount(), entries.size());
}

TEST_F(Directory, MakesStoredNamesSafe) {
    const struct {
        std::string stored;
        uint32_t attributes;
        const wchar_t* listed;
    } cases[] = {
        {std::string("x.txt\0junk", 10), 0, L"x.txt"},
        {"/x.txt", 0, L"x.txt"},
        {"", 0, L"Stdin0"},
        {"../../evil.txt", 0, L"evil.txt"},
        {"a/./b/../c.txt", 0, L"a\\ a\\b\\ a\\b\\c.txt"},
        {"a/.../ /b", 0, L"a\\ a\\b"},
        {"C:/Windows/x", 0, L"Windows\\ Windows\\x"},
        {"\\\\server\\share\\x", 0, L"server\\ server\\share\\ server\\share\\x"},
        {"c:\\\\x", 0, L"x"},
        {"a\x01\x1f"
         "b",
         0, L"a__b"},
        {"file:stream", 0, L"file_stream"},
        {"dir", 0x10, L"dir\\"},
        {"dir/", 0, L"dir\\"},
        {"..", 0, L"Stdin0"},
        {"../", 0, L""}, // the root folder itself
        {"./", 0x10, L""},
        // Win32 opens a device for these, in any folder and with any extension.
        {"nul", 0, L"_nul"},
        {"sub/aux.txt", 0, L"sub\\ sub\\_aux.txt"},
        {"CON.tar.gz", 0, L"_CON.tar.gz"},
        {"com1", 0, L"_com1"},
        {"LPT9.log", 0, L"_LPT9.log"},
        {"conin$", 0, L"_conin$"},
        {"CONOUT$.x", 0, L"_CONOUT$.x"},
        {"nul .txt", 0, L"_nul .txt"},
        {"prn/x", 0, L"_prn\\ _prn\\x"},
        {"com10", 0, L"com10"}, // not a device
        {"console", 0, L"console"},
        {"nul_", 0, L"nul_"},
        // Win32 drops trailing dots and spaces, and refuses these characters.
        {"trail.", 0, L"trail"},
        {"dir. /x. .", 0, L"dir\\ dir\\x"},
        {"a<b>c:d\"e|f?g*h", 0, L"a_b_c_d_e_f_g_h"},
        {"nul...", 0, L"_nul"},
    };
    for (const auto& c : cases) {
        RawEntry entry = StoredEntry(c.stored, "");
        entry.externalAttributes = c.attributes;
        ASSERT_EQ(Load(BuildZip({entry})), kOk) << c.stored;
        EXPECT_EQ(Listing(), c.listed) << c.stored;
    }
}

TEST_F(Directory, GivesEveryPathToOneEntry) {
    // Names that meet once made safe (or that differ in case only): the first in the directory
    // keeps the name, later files get a number, later folders (which hold nothing) merge.
    const struct {
        std::vector<std::string> stored;
        const wchar_t* listed;
    } cases[] = {
        {{"trail", "trail."}, L"trail trail (2)"},
        {{"trail.", "trail"}, L"trail trail (2)"},
        {{"A.txt", "a.txt", "a.TXT "}, L"a (2).txt a (3).TXT A.txt"},
        {{"x", "x (2)", "x."}, L"x x (2) x (3)"},
        {{"d/", "D./", "d/f"}, L"d\\ d\\f"},
        {{"f", "f/g"}, L"f (2) f\\ f\\g"}, // a file cannot be where a folder is
        {{"s/.profile", "s/.profile."}, L"s\\ s\\.profile s\\.profile (2)"},
    };
    for (const auto& c : cases) {
        std::vector<RawEntry> entries;
        for (size_t i = 0; i < c.stored.size(); ++i)
            entries.push_back(
                StoredEntry(c.stored[i], c.stored[i].back() == '/' ? "" : "data" + std::to_string(i)));
        ASSERT_EQ(Load(BuildZip(entries)), kOk) << c.stored[0];
        EXPECT_EQ(Listing(), c.listed) << c.stored[0];
    }
    // Each name reads its own entry's data, and a rewrite keeps the stored names.
    ASSERT_EQ(Load(BuildZip({StoredEntry("trail", "first"), StoredEntry("trail.", "second")})), kOk);
    std::string data;
    EXPECT_EQ(ReadEntry(*m_archive, L"trail", &data), kOk);
    EXPECT_EQ(data, "first");
    EXPECT_EQ(ReadEntry(*m_archive, L"trail (2)", &data), kOk);
    EXPECT_EQ(data, "second");
    ASSERT_EQ(m_archive->Rename(L"trail", L"renamed", 0), kOk);
    const Bytes file = m_driver.Get(kPath);
    EXPECT_NE(std::string(file.begin(), file.end()).find("trail."), std::string::npos);
    EXPECT_EQ(Listing(), L"renamed trail"); // read again: nothing meets any more
}

TEST_F(Directory, RefusesRecordsThatShareLocalData) {
    // Each record's local data is [offset, offset + 30 + packed size) at least; records may touch
    // but not overlap. 300 records on one local header would be copied 300 times at a commit.
    const int64_t afterA = 30 + 5 + 5; // header, name, data
    const struct {
        const char* what;
        std::vector<int64_t> offsets; // -1: where BuildZip puts it
        std::vector<std::string> contents;
        Status status;
    } cases[] = {
        {"apart", {-1, -1}, {"alpha", "bravo"}, kOk},
        {"empty entries apart", {-1, -1}, {"", ""}, kOk},
        {"the same local header", {0, 0}, {"alpha", "alpha"}, ZIP_E_STRUCTURE},
        {"empty entries on one header", {0, 0}, {"", ""}, ZIP_E_STRUCTURE},
        {"inside the other's data", {-1, 32}, {"alpha", "x"}, ZIP_E_STRUCTURE},
        {"right after the other's data", {-1, afterA}, {"alpha", "bravo"}, kOk},
    };
    for (const auto& c : cases) {
        std::vector<RawEntry> entries;
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            entries.push_back(StoredEntry(i == 0 ? "a.txt" : "b.txt", c.contents[i]));
            entries.back().storedOffset = c.offsets[i];
        }
        EXPECT_EQ(Load(BuildZip(entries)), c.status) << c.what;
    }
    std::vector<RawEntry> many;
    for (int i = 0; i < 300; ++i) {
        many.push_back(StoredEntry("copy" + std::to_string(i), std::string(100000, 'm')));
        many.back().storedOffset = 0;
    }
    EXPECT_EQ(Load(BuildZip(many)), ZIP_E_STRUCTURE);
}

TEST_F(Directory, BoundsTheFoldersItMakesUp) {
    // Records of deep names that share no folder: each would need its own chain of folders.
    const auto deepRecords = [](int records, int depth) {
        std::vector<RawEntry> entries;
        for (int r = 0; r < records; ++r) {
            std::string name = "top" + std::to_string(r) + "/";
            for (int d = 1; d < depth; ++d)
                name += "d/";
            entries.push_back(StoredEntry(name + "f", ""));
        }
        return BuildZip(entries);
    };
    EXPECT_EQ(Load(deepRecords(1, kMaxDepth)), kOk);               // one chain is always fine
    EXPECT_EQ(Load(deepRecords(60, kMaxDepth)), kOk);              // 3,840 folders for 60 records
    EXPECT_EQ(Load(deepRecords(100, kMaxDepth)), ZIP_E_STRUCTURE); // 6,400 for 100: too many
    EXPECT_FALSE(m_archive->IsMounted());
    // Shared folders cost nothing.
    std::vector<RawEntry> shared;
    std::string deep;
    for (int d = 0; d < kMaxDepth; ++d)
        deep += "d/";
    for (int r = 0; r < 3000; ++r)
        shared.push_back(StoredEntry(deep + std::to_string(r), ""));
    ASSERT_EQ(Load(BuildZip(shared)), kOk);
    EXPECT_EQ(m_archive->EntryCount(), 3000u + kMaxDepth);
}

TEST_F(Directory, BoundsNameLengthAndDepth) {
    std::string deep;
    for (int i = 0; i < kMaxDepth; ++i)
        deep += "d/";
    const struct {
        std::string name;
        Status status;
    } cases[] = {
        {std::string(kMaxNameLength, 'n'), kOk},
        {std::string(kMaxNameLength + 1, 'n'), ZIP_E_STRUCTURE},
        {deep + "x", kOk},
        {deep + "d/x", ZIP_E_STRUCTURE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Load(BuildZip({StoredEntry(c.name, "")})), c.status) << c.name.size();
}

// Host systems in "version made by".
constexpr uint16_t kMadeOnDos = 0x0014, kMadeOnUnix = 0x031E, kMadeOnNtfs = 0x0A3F;

TEST_F(Directory, DecodesNamesByFlagHostOrCodePage) {
    // Tools on Unix store the file system's bytes, UTF-8 today, without flag bit 11; the code page
    // stays for other hosts and for bytes that are no strict UTF-8 (OEM is 437 here, ANSI 1252).
    const struct {
        std::string stored;
        uint16_t madeBy;
        uint16_t flags;
        uint32_t codePage;
        const wchar_t* listed;
    } cases[] = {
        {"\xc3\xa9t\xc3\xa9.txt", kMadeOnDos, 0x0800, kCodePageOem, L"\u00e9t\u00e9.txt"},
        {"\xc3\xa9.txt", kMadeOnDos, 0, kCodePageUtf8, L"\u00e9.txt"},
        {"\x82.txt", kMadeOnDos, 0, kCodePageOem, L"\u00e9.txt"},
        {"\xe9.txt", kMadeOnDos, 0, kCodePageAnsi, L"\u00e9.txt"},
        // Made on Unix: valid UTF-8 whatever the code page.
        {"\xe4\xb8\xad\xe6\x96\x87.txt", kMadeOnUnix, 0, kCodePageOem, L"\u4e2d\u6587.txt"},
        {"caf\xc3\xa9.txt", kMadeOnUnix, 0, kCodePageAnsi, L"caf\u00e9.txt"},
        {"\xf0\x9f\x98\x80 smile", kMadeOnUnix, 0, kCodePageOem, L"\xd83d\xde00 smile"},
        {"\xef\xbf\xbf", kMadeOnUnix, 0, kCodePageOem, L"\xffff"}, // the highest of each length
        {"\xf4\x8f\xbf\xbf", kMadeOnUnix, 0, kCodePageOem, L"\xdbff\xdfff"},
        // Made on Unix, but no UTF-8: overlong forms, surrogates, beyond U+10FFFF, cut short, stray
        // continuation bytes, code page bytes.
        {"\x82.txt", kMadeOnUnix, 0, kCodePageOem, L"\u00e9.txt"},
        {"\xe9.txt", kMadeOnUnix, 0, kCodePageAnsi, L"\u00e9.txt"},
        {"\xc0\xaf", kMadeOnUnix, 0, kCodePageOem, L"\u2514\u00bb"},
        {"\xe0\x80\xaf", kMadeOnUnix, 0, kCodePageOem, L"\u03b1\u00c7\u00bb"},
        {"\xf0\x80\x80\xaf", kMadeOnUnix, 0, kCodePageOem, L"\u2261\u00c7\u00c7\u00bb"},
        {"\xed\xa0\x80", kMadeOnUnix, 0, kCodePageOem, L"\u03c6\u00e1\u00c7"},
        {"\xf4\x90\x80\x80", kMadeOnUnix, 0, kCodePageOem, L"\u2320\u00c9\u00c7\u00c7"},
        {"\xf8\x88\x80\x80\x80", kMadeOnUnix, 0, kCodePageOem, L"\u00b0\u00ea\u00c7\u00c7\u00c7"},
        {"a\xc3", kMadeOnUnix, 0, kCodePageOem, L"a\u251c"},
        {"a\xe4\xb8", kMadeOnUnix, 0, kCodePageOem, L"a\u03a3\u2555"},
        {"\xa9\xc3", kMadeOnUnix, 0, kCodePageOem, L"\u2310\u251c"},
        // Other hosts: the code page, even for bytes that are valid UTF-8.
        {"\xc3\xa9.txt", kMadeOnDos, 0, kCodePageOem, L"\u251c\u2310.txt"},
        {"\xc3\xa9.txt", kMadeOnNtfs, 0, kCodePageAnsi, L"\u00c3\u00a9.txt"},
    };
    for (const auto& c : cases) {
        RawEntry entry = StoredEntry(c.stored, "");
        entry.versionMadeBy = c.madeBy;
        entry.flags = c.flags;
        ASSERT_EQ(Load(BuildZip({entry}), c.codePage), kOk) << c.stored;
        EXPECT_EQ(Listing(), c.listed) << c.stored;
    }
}

TEST_F(Directory, TakesAUnicodePathOnlyWhileItMatchesTheStoredName) {
    // A tool that renames an entry without knowing the block leaves it behind: its CRC-32 of the
    // stored name then tells that it names the entry no more.
    const std::string chinese = "\xe4\xb8\xad\xe6\x96\x87.txt";
    const struct {
        std::string stored;
        uint16_t madeBy;
        uint16_t flags;
        std::string extra;
        const wchar_t* listed;
    } cases[] = {
        {"#U4e2d#U6587.txt", kMadeOnNtfs, 0, UnicodePathExtra(chinese, Crc("#U4e2d#U6587.txt")),
         L"\u4e2d\u6587.txt"},
        {"caf\x82.txt", kMadeOnDos, 0,
         AesExtra(1, 1, 8) + UnicodePathExtra("caf\xc3\xa9.txt", Crc("caf\x82.txt")), L"caf\u00e9.txt"},
        {"new.txt", kMadeOnUnix, 0, UnicodePathExtra("old.txt", Crc("old.txt")), L"new.txt"},
        {"\xe6\x96\xb0.txt", kMadeOnUnix, 0, UnicodePathExtra(chinese, Crc("\xe4\xb8\xad.txt")),
         L"\u65b0.txt"},
        {"#U4e2d#U6587.txt", kMadeOnNtfs, 0, UnicodePathExtra(chinese, Crc("#U4e2d#U6587.txt"), 2),
         L"#U4e2d#U6587.txt"},
        {"bad.txt", kMadeOnDos, 0, UnicodePathExtra("caf\xe9.txt", Crc("bad.txt")), L"bad.txt"},
        {"empty.txt", kMadeOnDos, 0, UnicodePathExtra("", Crc("empty.txt")), L"empty.txt"},
        {"cut.txt", kMadeOnDos, 0, UnicodePathExtra(chinese, Crc("cut.txt")).substr(0, 7), L"cut.txt"},
        // A name flagged as UTF-8 is the name, whatever a block says.
        {"flagged.txt", kMadeOnDos, 0x0800, UnicodePathExtra("other.txt", Crc("flagged.txt")),
         L"flagged.txt"},
        // The block's name is made safe as any other.
        {"x", kMadeOnDos, 0, UnicodePathExtra("../a:b/nul", Crc("x")), L"a_b\\ a_b\\_nul"},
    };
    for (const auto& c : cases) {
        RawEntry entry = StoredEntry(c.stored, "");
        entry.versionMadeBy = c.madeBy;
        entry.flags = c.flags;
        entry.extra = c.extra;
        ASSERT_EQ(Load(BuildZip({entry})), kOk) << c.stored;
        EXPECT_EQ(Listing(), c.listed) << c.stored;
    }
}

TEST_F(Directory, RenamedEntriesOfUnixArchivesGoOutAsUtf8) {
    // "\u00c3\u00a9" in ANSI 1252 is the UTF-8 form of "\u00e9": stored as code page bytes without
    // the flag in a header made on Unix, the new name would come back as another.
    RawEntry entry = StoredEntry("caf\xc3\xa9.txt", "data");
    entry.versionMadeBy = kMadeOnUnix;
    ASSERT_EQ(Load(BuildZip({entry, StoredEntry("plain.txt", "p")}), kCodePageAnsi), kOk);
    ASSERT_EQ(m_archive->Rename(L"caf\u00e9.txt", L"\u00c3\u00a9.txt", 0), kOk);
    const Bytes file = m_driver.Get(kPath);
    ASSERT_EQ(Load(std::string(file.begin(), file.end()), kCodePageAnsi), kOk);
    EXPECT_EQ(Listing(), L"plain.txt \u00c3\u00a9.txt");
    std::string data;
    EXPECT_EQ(ReadEntry(*m_archive, L"\u00c3\u00a9.txt", &data), kOk);
    EXPECT_EQ(data, "data");
}

TEST_F(Directory, ReportsDamagedHeaders) {
    std::string bytes = BuildZip({StoredEntry("x.txt", "data")});
    const size_t central = bytes.find("PK\1\2");
    std::string bad = bytes;
    bad[central + 28] = '\xf0'; // name length 0xFFF0: runs past the end
    bad[central + 29] = '\xff';
    EXPECT_EQ(Load(bad), ZIP_E_TRUNCATED);
    bad = bytes;
    bad[central + 1] = 'Q';
    EXPECT_EQ(Load(bad), ZIP_E_STRUCTURE);
    bad = bytes;
    bad[central + 30] = '\xff'; // name + extra + comment reach 65536
    bad[central + 31] = '\xff';
    bad[central + 32] = '\x01';
    EXPECT_EQ(Load(bad), ZIP_E_STRUCTURE);
}

TEST_F(Directory, ReportsEntryKindsAndEncryption) {
    RawEntry aes = StoredEntry("aes.bin", std::string(30, 'x'));
    aes.method = 99;
    aes.flags = 1;
    aes.extra = AesExtra(2, 3, 8);
    RawEntry traditional = StoredEntry("old.bin", std::string(20, 'x'));
    traditional.flags = 1;
    ASSERT_EQ(Load(BuildZip({aes, traditional, StoredEntry("plain.txt", "p"), StoredEntry("f/", "")})), kOk);
    const struct {
        const wchar_t* name;
        uint32_t attributes;
        uint32_t mask;
    } cases[] = {{L"aes.bin", kEntryAttrEncrypted, 7},
                 {L"old.bin", kEntryAttrEncrypted, 7},
                 {L"plain.txt", 0, 7},
                 {L"f", kEntryAttrFolder, 3}};
    for (const auto& c : cases) {
        EntryInfo info;
        ASSERT_EQ(m_archive->GetInfo(c.name, nullptr, &info), kOk) << c.name;
        EXPECT_EQ(info.attributes, c.attributes) << c.name;
        EXPECT_EQ(info.mask, c.mask) << c.name;
    }
    EXPECT_TRUE(m_archive->AesFlag());
}

} // namespace
