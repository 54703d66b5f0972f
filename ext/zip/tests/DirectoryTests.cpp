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
    };
    for (const auto& c : cases) {
        RawEntry entry = StoredEntry(c.stored, "");
        entry.externalAttributes = c.attributes;
        ASSERT_EQ(Load(BuildZip({entry})), kOk) << c.stored;
        EXPECT_EQ(Listing(), c.listed) << c.stored;
    }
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

TEST_F(Directory, DecodesNamesByFlagOrCodePage) {
    RawEntry flagged = StoredEntry("\xc3\xa9t\xc3\xa9.txt", "");
    flagged.flags = 0x0800;
    ASSERT_EQ(Load(BuildZip({flagged}), kCodePageOem), kOk);
    EXPECT_EQ(Listing(), L"\u00e9t\u00e9.txt");

    const struct {
        std::string stored;
        uint32_t codePage;
        const wchar_t* listed;
    } cases[] = {
        {"\xc3\xa9.txt", kCodePageUtf8, L"\u00e9.txt"},
        {"\x82.txt", kCodePageOem, L"\u00e9.txt"},  // OEM 437
        {"\xe9.txt", kCodePageAnsi, L"\u00e9.txt"}, // ANSI 1252
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Load(BuildZip({StoredEntry(c.stored, "")}), c.codePage), kOk);
        EXPECT_EQ(Listing(), c.listed) << c.codePage;
    }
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
