// Entry data through the archive: every method and cipher written and read back, the password
// checks, and the ways damaged or hostile data is stopped.
#include "archive/ZipArchive.h"
#include "streams/BufferSizing.h"
#include "support/ArchiveHelpers.h"
#include "support/CipherEntries.h"
#include "support/MemoryDriver.h"

#include <gtest/gtest.h>

using namespace zip;
using namespace ziptest;

namespace {

const wchar_t kPath[] = L"\\s.zip";

std::string Sample(size_t size) {
    std::string text;
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245 + 12345;
        // Half text, half noise: compressible, but not trivially.
        text += (i / 4096) % 2 ? static_cast<char>(x >> 24) : static_cast<char>('a' + (x >> 28));
    }
    return text;
}

class EntryStreams : public ::testing::Test {
  protected:
    Status Load(const std::string& bytes) {
        m_archive.reset();
        m_driver.Put(kPath, bytes);
        return Remount();
    }
    Status Remount() {
        m_archive = std::make_unique<ZipArchive>(kPath, &m_driver);
        return m_archive->Mount();
    }

    MemoryDriver m_driver;
    std::unique_ptr<ZipArchive> m_archive;
};

TEST_F(EntryStreams, WriteAndReadBackEveryMethodAndCipher) {
    const struct {
        int level;
        const wchar_t* password;
        int aes;
    } cases[] = {{0, nullptr, 0}, {1, nullptr, 0}, {5, nullptr, 0}, {9, nullptr, 0}, {0, L"pw", 0},
                 {6, L"pw", 0},   {0, L"pw", 1},   {6, L"pw", 1},   {6, L"pw", 2},   {6, L"pw", 3}};
    const size_t sizes[] = {0, 1, 70000};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "level " << c.level << " aes " << c.aes << " pw " << (c.password != nullptr));
        ASSERT_EQ(Load(""), kOk);
        m_archive->SetCompressionLevel(c.level);
        m_archive->SetAesFlag(c.aes > 0);
        m_archive->SetAesStrength(c.aes);
        ASSERT_EQ(m_archive->BeginUpdate(), kOk);
        for (size_t size : sizes)
            ASSERT_EQ(AddEntry(*m_archive, L"f" + std::to_wstring(size), Sample(size), c.password), kOk);
        ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
        ASSERT_EQ(Remount(), kOk);
        for (size_t size : sizes) {
            std::string data;
            EXPECT_EQ(ReadEntry(*m_archive, L"f" + std::to_wstring(size), &data, c.password), kOk) << size;
            EXPECT_TRUE(data == Sample(size)) << size;
            EntryInfo info;
            ASSERT_EQ(m_archive->GetInfo((L"f" + std::to_wstring(size)).c_str(), nullptr, &info), kOk);
            EXPECT_EQ(info.size, size);
            EXPECT_EQ(info.attributes, c.password ? kEntryAttrEncrypted : 0u);
        }
    }
}

TEST_F(EntryStreams, ChecksPasswords) {
    const std::string content = Sample(5000);
    ASSERT_EQ(Load(BuildZip({TraditionalEntry("t.bin", content, "right", true),
                             AesEntry("a.bin", content, "right", 3, 1, true)})),
              kOk);
    const struct {
        const wchar_t* name;
        const wchar_t* password;
        Status status;
    } cases[] = {
        {L"t.bin", nullptr, ZIP_E_BAD_PASSWORD},  {L"t.bin", L"", ZIP_E_BAD_PASSWORD},
        {L"t.bin", L"wrong", ZIP_E_BAD_PASSWORD}, {L"t.bin", L"right", kOk},
        {L"a.bin", nullptr, ZIP_E_BAD_PASSWORD},  {L"a.bin", L"wrong", ZIP_E_BAD_PASSWORD},
        {L"a.bin", L"righ", ZIP_E_BAD_PASSWORD},  {L"a.bin", L"right", kOk},
    };
    for (const auto& c : cases) {
        std::string data;
        EXPECT_EQ(ReadEntry(*m_archive, c.name, &data, c.password), c.status)
            << c.name << " " << (c.password ? c.password : L"(none)");
        if (c.status == kOk) {
            EXPECT_TRUE(data == content);
        }
    }
}

TEST_F(EntryStreams, AWrongPasswordThatPassesTheCheckByteEndsInACrcError) {
    const std::string content = Sample(3000);
    ASSERT_EQ(Load(BuildZip({TraditionalEntry("t.bin", content, "right", false)})), kOk);
    // One password in 256 passes the one-byte check; find one.
    for (int i = 0; i < 5000; ++i) {
        const std::wstring guess = L"guess" + std::to_wstring(i);
        std::string data;
        const Status status = ReadEntry(*m_archive, L"t.bin", &data, guess.c_str());
        if (status == ZIP_E_BAD_PASSWORD) continue;
        EXPECT_EQ(status, ZIP_E_STRUCTURE);
        return;
    }
    FAIL() << "no password passed the check byte";
}

TEST_F(EntryStreams, AuthenticatesAesDataAndReadsEntriesWithoutCrc) {
    const std::string content = Sample(20000);
    RawEntry badCrc = AesEntry("badcrc.bin", content, "pw", 1, 1, true);
    badCrc.crc ^= 1;
    RawEntry tampered = AesEntry("tampered.bin", content, "pw", 2, 2, false);
    tampered.data[100] ^= 0x20;
    ASSERT_EQ(Load(BuildZip({AesEntry("ae1.bin", content, "pw", 1, 1, true),
                             AesEntry("ae2.bin", content, "pw", 3, 2, true), badCrc, tampered})),
              kOk);
    const struct {
        const wchar_t* name;
        Status status;
    } cases[] = {
        {L"ae1.bin", kOk},
        {L"ae2.bin", kOk},                  // no CRC: the authentication code is the check
        {L"badcrc.bin", ZIP_E_STRUCTURE},   // AE-1 keeps the CRC check
        {L"tampered.bin", ZIP_E_STRUCTURE}, // the code does not match the data
    };
    for (const auto& c : cases) {
        std::string data;
        EXPECT_EQ(ReadEntry(*m_archive, c.name, &data, L"pw"), c.status) << c.name;
    }
    // A tampered entry fails before its last bytes are handed out.
    ByteStream* stream = nullptr;
    ASSERT_EQ(m_archive->Open(L"tampered.bin", kOpenExisting, nullptr, L"pw", &stream), kOk);
    std::string buffer(content.size() + 10, '\0');
    EXPECT_EQ(stream->Read(buffer.data(), static_cast<uint32_t>(buffer.size())), -1);
    EXPECT_EQ(m_archive->CloseStream(stream), ZIP_E_STRUCTURE);
}

TEST_F(EntryStreams, StopsDataBeyondTheDeclaredSize) {
    // A small declared size over a large inflated stream: a bomb.
    RawEntry bomb = DeflatedEntry("bomb.bin", std::string(4 << 20, '\0'));
    bomb.size = 1000;
    RawEntry truncated = DeflatedEntry("cut.bin", Sample(50000));
    truncated.data.resize(truncated.data.size() / 2);
    RawEntry longer = StoredEntry("long.bin", "twelve bytes");
    longer.size = 5;
    ASSERT_EQ(Load(BuildZip({bomb, truncated, longer})), kOk);

    ByteStream* stream = nullptr;
    ASSERT_EQ(m_archive->Open(L"bomb.bin", kOpenExisting, nullptr, nullptr, &stream), kOk);
    std::string buffer(1 << 20, '\0');
    int64_t total = 0;
    int32_t got = 0;
    while ((got = stream->Read(buffer.data(), static_cast<uint32_t>(buffer.size()))) > 0)
        total += got;
    EXPECT_EQ(got, -1);
    EXPECT_LE(total, 1000);
    EXPECT_EQ(m_archive->CloseStream(stream), ZIP_E_STRUCTURE);

    std::string data;
    EXPECT_EQ(ReadEntry(*m_archive, L"cut.bin", &data), ZIP_E_STRUCTURE);
    EXPECT_EQ(ReadEntry(*m_archive, L"long.bin", &data), ZIP_E_STRUCTURE);
}

TEST_F(EntryStreams, RefusesWhatItCannotRead) {
    RawEntry bzip2 = StoredEntry("b.bz2", "BZh");
    bzip2.method = 12;
    RawEntry aesStrength = AesEntry("s.bin", "x", "pw", 1, 1, false);
    aesStrength.extra = AesExtra(1, 4, 0);
    ASSERT_EQ(Load(BuildZip({bzip2, aesStrength, StoredEntry("d/", ""), StoredEntry("f.txt", "f")})), kOk);
    const struct {
        const wchar_t* path;
        uint32_t access;
        Status status;
    } cases[] = {
        {L"b.bz2", kOpenExisting, ZIP_E_BAD_METHOD},
        {L"s.bin", kOpenExisting, ZIP_E_BAD_PASSWORD},
        {L"f.txt", kOpenExisting | kOpenWrite, ZIP_E_NOT_SUPPORTED},
        {L"f.txt\\", kOpenExisting, ZIP_E_KIND_MISMATCH},
        {L"missing", kOpenExisting, kErrFileNotFound},
        {L"", kOpenExisting, ZIP_E_EMPTY_NAME},
    };
    for (const auto& c : cases) {
        ByteStream* stream = nullptr;
        EXPECT_EQ(m_archive->Open(c.path, c.access, nullptr, L"pw", &stream), c.status) << c.path;
        EXPECT_EQ(stream, nullptr);
    }
    // A folder's stream reads nothing.
    std::string data = "x";
    EXPECT_EQ(ReadEntry(*m_archive, L"d", &data), kOk);
    EXPECT_TRUE(data.empty());
}

TEST_F(EntryStreams, SeeksOnlyWhereItIs) {
    ASSERT_EQ(Load(BuildZip({DeflatedEntry("x.txt", Sample(1000))})), kOk);
    ByteStream* stream = nullptr;
    ASSERT_EQ(m_archive->Open(L"x.txt", kOpenExisting, nullptr, nullptr, &stream), kOk);
    char buffer[100];
    ASSERT_EQ(stream->Read(buffer, 100), 100);
    EXPECT_EQ(stream->Tell(), 100);
    EXPECT_EQ(stream->Seek(100), 100);
    EXPECT_EQ(stream->Seek(0), -1);
    EXPECT_EQ(stream->Seek(101), -1);
    EXPECT_EQ(m_archive->CloseStream(stream), kOk); // stopped early: nothing to check yet
}

TEST_F(EntryStreams, LeavesTheCallersBytesAlone) {
    ASSERT_EQ(Load(""), kOk);
    m_archive->SetCompressionLevel(0);
    ByteStream* stream = nullptr;
    EntryInfo info;
    ASSERT_EQ(m_archive->Open(L"e.bin", kOpenCreateNew | kOpenWrite, &info, L"pw", &stream), kOk);
    std::string bytes = Sample(100);
    const std::string before = bytes;
    Status error = 0;
    EXPECT_EQ(stream->Write(bytes.data(), 100, &error), 100u);
    EXPECT_TRUE(bytes == before);
    ASSERT_EQ(m_archive->CloseStream(stream), kOk);
    std::string data;
    EXPECT_EQ(ReadEntry(*m_archive, L"e.bin", &data, L"pw"), kOk);
    EXPECT_TRUE(data == before);
}

TEST_F(EntryStreams, UsesLongPasswordsInFull) {
    const std::wstring full(40, L'k');
    const std::wstring first32(32, L'k');
    for (bool aes : {false, true}) {
        ASSERT_EQ(Load(""), kOk);
        m_archive->SetAesFlag(aes);
        ASSERT_EQ(AddEntry(*m_archive, L"x.bin", Sample(2000), full.c_str()), kOk);
        std::string data;
        EXPECT_EQ(ReadEntry(*m_archive, L"x.bin", &data, full.c_str()), kOk) << aes;
        EXPECT_NE(ReadEntry(*m_archive, L"x.bin", &data, first32.c_str()), kOk) << aes;
    }
}

TEST_F(EntryStreams, ReusesOneDeflaterAcrossAnUpdate) {
    ASSERT_EQ(Load(""), kOk);
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    const int levels[] = {9, 1, 6, 0, 6};
    for (int i = 0; i < 5; ++i) {
        m_archive->SetCompressionLevel(levels[i]);
        ASSERT_EQ(AddEntry(*m_archive, L"f" + std::to_wstring(i), Sample(30000 + i)), kOk);
    }
    ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
    for (int i = 0; i < 5; ++i) {
        std::string data;
        EXPECT_EQ(ReadEntry(*m_archive, L"f" + std::to_wstring(i), &data), kOk);
        EXPECT_TRUE(data == Sample(30000 + i)) << i;
    }
}

TEST(BufferSizing, FollowsTheFreeMemory) {
    const struct {
        uint64_t free;
        uint32_t size;
    } cases[] = {{0, 11264}, {194560, 11264}, {194561, 45056}, {uint64_t(8) << 30, 45056}};
    for (const auto& c : cases)
        EXPECT_EQ(StreamBufferSize(c.free), c.size) << c.free;
    EXPECT_EQ(CopyBufferSize(194560), 16384u);
    EXPECT_EQ(CopyBufferSize(194561), 262144u);
}

} // namespace
