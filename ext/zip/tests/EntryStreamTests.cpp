// Entry data through the archive: every method and cipher written and read back, the password
// checks, and the ways damaged or hostile data is stopped.
#include "AllocationHook.h"
#include "archive/ZipArchive.h"
#include "archive/ZipRecords.h"
#include "crypto/TraditionalCipher.h"
#include "crypto/WinZipAes.h"
#include "streams/BlockDeflater.h"
#include "streams/BufferSizing.h"
#include "support/ArchiveHelpers.h"
#include "support/CipherEntries.h"
#include "support/MemoryDriver.h"

#include <gtest/gtest.h>
#include <string.h>

using namespace zip;
using namespace ziptest;

namespace {

// The one archive path in the in-memory driver; each Load replaces the bytes stored under it.
const wchar_t kPath[] = L"\\s.zip";

// For a given size the output is always the same, because the generator starts from 12345 each
// time, so a test can call Sample(n) again to rebuild the expected content. Bytes come in
// 4096-byte runs. Even runs hold letters 'a' to 'p', taken from the generator's top four bits. Odd
// runs hold its top byte. So 70000 bytes span eighteen runs.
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

// m_driver outlives every ZipArchive, so a remount sees exactly the bytes the previous archive
// committed.
class EntryStreams : public ::testing::Test {
  protected:
    // The old archive is released before its file's bytes are replaced, and then a fresh one is
    // mounted over the new bytes. An empty string mounts as an empty archive.
    Status Load(const std::string& bytes) {
        m_archive.reset();
        m_driver.Put(kPath, bytes);
        return Remount();
    }
    // Mount's status is returned so that callers can assert the archive parsed.
    Status Remount() {
        m_archive = std::make_unique<ZipArchive>(kPath, &m_driver);
        return m_archive->Mount();
    }

    MemoryDriver m_driver;
    std::unique_ptr<ZipArchive> m_archive;
};

// Level 0 writes stored data. A password with aes 0 means the traditional cipher, and aes 1 to 3
// select the AES strength. Sizes 0, 1 and 70000 cover an empty entry, a single byte, and data
// spanning many runs of Sample.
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
        // The archive is committed and then remounted, so the reads below come from the written
        // bytes.
        ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
        ASSERT_EQ(Remount(), kOk);
        for (size_t size : sizes) {
            std::string data;
            EXPECT_EQ(ReadEntry(*m_archive, L"f" + std::to_wstring(size), &data, c.password), kOk) << size;
            EXPECT_TRUE(data == Sample(size)) << size;
            EntryInfo info;
            ASSERT_EQ(m_archive->GetInfo((L"f" + std::to_wstring(size)).c_str(), nullptr, &info), kOk);
            EXPECT_EQ(info.size, size);
            // Only encrypted entries carry kEntryAttrEncrypted; the plain cases expect no
            // attribute bits at all.
            EXPECT_EQ(info.attributes, c.password ? kEntryAttrEncrypted : 0u);
        }
    }
}

// No password, an empty one, a wrong one and a prefix of the right one ("righ") must all fail in
// the same way. Only the exact password reads the data back equal.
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

// The entry is stored, not deflated, so a key that passes the check byte deciphers to garbage that
// reaches the CRC check and gives ZIP_E_STRUCTURE. At 1 in 256 per guess, the chance that all 5000
// guesses miss is (255/256)^5000, about 3e-9.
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

// A non-ASCII password has two forms for the traditional cipher (the code page's bytes and
// UTF-8); now and then the wrong form passes the check byte too, and the CRC must decide.
TEST_F(EntryStreams, TakesTheRightPasswordFormWhenBothPassTheCheckByte) {
    const std::string content = Sample(5000);
    const std::wstring password = L"p\u00e4ssw\u00f6rd";
    const std::string oem = "p\x84ssw\x94rd", utf8 = "p\xc3\xa4ssw\xc3\xb6rd";
    // Four passes: the entry is enciphered with either the UTF-8 or the code-page form, and is
    // either deflated or stored.
    for (bool writtenInUtf8 : {true, false}) {
        for (bool deflate : {true, false}) {
            const std::string& key = writtenInUtf8 ? utf8 : oem;
            const std::string& other = writtenInUtf8 ? oem : utf8;
            // A header that the other form deciphers to the same check byte.
            RawEntry entry;
            bool found = false;
            // Each try passes a new last argument to TraditionalEntry, which gives a new
            // enciphered header. About 1 try in 256 matches, so 20000 tries are ample. A match is
            // judged as a reader would judge it: the 12 header bytes are deciphered with the other
            // form, and the last byte is compared with the CRC's top byte.
            for (int i = 0; i < 20000 && !found; ++i) {
                entry = TraditionalEntry("t.bin", content, key, deflate, std::to_string(1000000000 + i));
                TraditionalCipher cipher;
                cipher.Init(reinterpret_cast<const uint8_t*>(other.data()), other.size());
                uint8_t header[12];
                memcpy(header, entry.data.data(), sizeof(header));
                cipher.Decrypt(header, sizeof(header));
                found = header[11] == static_cast<uint8_t>(entry.crc >> 24);
            }
            ASSERT_TRUE(found);
            // Both forms now pass the check byte. Only the CRC over the deciphered data can pick
            // the form that was written, and the read must succeed with the right content.
            ASSERT_EQ(Load(BuildZip({entry})), kOk);
            std::string data;
            EXPECT_EQ(ReadEntry(*m_archive, L"t.bin", &data, password.c_str()), kOk)
                << (writtenInUtf8 ? "UTF-8" : "OEM") << (deflate ? " deflated" : " stored");
            EXPECT_TRUE(data == content);
        }
    }
}

TEST_F(EntryStreams, AuthenticatesAesDataAndReadsEntriesWithoutCrc) {
    const std::string content = Sample(20000);
    RawEntry badCrc = AesEntry("badcrc.bin", content, "pw", 1, 1, true);
    badCrc.crc ^= 1;
    // One bit of the enciphered data is flipped, so the entry decrypts but its authentication code
    // no longer matches.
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
    // Every read uses "pw", the password all four entries were written with, so only the CRC or
    // the authentication code decides the outcome.
    for (const auto& c : cases) {
        std::string data;
        EXPECT_EQ(ReadEntry(*m_archive, c.name, &data, L"pw"), c.status) << c.name;
    }
    // A tampered entry fails before its last bytes are handed out.
    ByteStream* stream = nullptr;
    ASSERT_EQ(m_archive->Open(L"tampered.bin", kOpenExisting, nullptr, L"pw", &stream), kOk);
    // The buffer is larger than the content, so a single Read could hand back everything. It must
    // return -1 instead, and CloseStream reports the same failure.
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
    // Opening succeeds; the mismatch only shows once reading goes past the declared size.
    ASSERT_EQ(m_archive->Open(L"bomb.bin", kOpenExisting, nullptr, nullptr, &stream), kOk);
    std::string buffer(1 << 20, '\0');
    int64_t total = 0;
    int32_t got = 0;
    // Reads in 1 MiB chunks until Read returns 0 or -1. The stream must end with -1 after passing
    // at most the declared 1000 bytes, not the 4 MiB the data would give.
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
    // Method 12 is bzip2, which must be refused with ZIP_E_BAD_METHOD. s.bin gets a replaced AES
    // extra field, and opening it must fail with ZIP_E_BAD_PASSWORD.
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
    // The other cases are an existing entry opened for writing, a file name with a trailing
    // backslash, a missing name and an empty name. Every failure must leave the out pointer null.
    for (const auto& c : cases) {
        ByteStream* stream = nullptr;
        EXPECT_EQ(m_archive->Open(c.path, c.access, nullptr, L"pw", &stream), c.status) << c.path;
        EXPECT_EQ(stream, nullptr);
    }
    // A folder's stream reads nothing.
    std::string data = "x";
    // data starts as "x", so an empty result shows ReadEntry cleared it. The folder stored as "d/"
    // is found by the name "d".
    EXPECT_EQ(ReadEntry(*m_archive, L"d", &data), kOk);
    EXPECT_TRUE(data.empty());
}

// An entry stream seeks only to its current position. After 100 bytes are read, Seek(100)
// succeeds, while a seek backward to 0 or forward to 101 returns -1.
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

// With level 0 and a password, the written bytes are enciphered without compression. Write must
// leave the caller's buffer exactly as it was, and the entry must still read back equal.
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

// A 40-character password must not be cut to 32 characters. Its first 32 characters alone must
// fail to read the entry, for both the traditional cipher and AES.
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

// Within one update the level changes between entries, down to 0 and back to 6. Each entry has a
// distinct size, so a mix-up between entries would show in the comparison.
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

// Reads exactly `size` bytes, then closes: the status of closing.
Status ReadExactly(ZipArchive& archive, const wchar_t* name, uint32_t size, const wchar_t* password) {
    ByteStream* stream = nullptr;
    ZIP_RETURN_IF_FAILED(archive.Open(name, kOpenExisting, nullptr, password, &stream));
    std::string buffer(size, '\0');
    uint32_t done = 0;
    while (done < size) {
        const int32_t got = stream->Read(buffer.data() + done, size - done);
        // A result of 0 (end of data) or -1 (error) ends the loop. A short read returns
        // kErrReadFault whatever closing reports, so the close status comes through only after a
        // full read.
        if (got <= 0) break;
        done += static_cast<uint32_t>(got);
    }
    const Status closed = archive.CloseStream(stream);
    return done == size ? closed : kErrReadFault;
}

// Where the data of the local record at `header` starts.
size_t DataStart(const std::string& file, size_t header) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data()) + header;
    // A local record has a 30-byte fixed part, with the name length at offset 26 and the extra
    // field length at offset 28, and its data follows both. For the name "x.bin" with no extra
    // field, the data starts at header + 35.
    return header + 30 + Get16(bytes + 26) + Get16(bytes + 28);
}

// Returns the offsets of every "PK\3\4" signature, in file order. Each search resumes one byte
// past the last match.
std::vector<size_t> LocalHeaders(const std::string& file) {
    std::vector<size_t> found;
    for (size_t at = file.find("PK\3\4"); at != std::string::npos; at = file.find("PK\3\4", at + 1))
        found.push_back(at);
    return found;
}

// Each entry is read for exactly `size` bytes and then closed. The -longer entries declare 10000
// bytes and carry the CRC of the first half, while their data holds 20000 bytes. A reader stopping
// at exactly 10000 must still get ZIP_E_STRUCTURE. Reading 19999 of 20000 bytes leaves the verdict
// open, so closing gives kOk.
TEST_F(EntryStreams, ChecksAReaderThatStopsAtTheDeclaredSize) {
    // A reader that takes exactly the declared size and stops has seen every byte it will get:
    // the entry is checked then, not only when a read finds the end.
    const std::string content = Sample(20000);
    const std::string half = content.substr(0, 10000);
    RawEntry deflatedBadCrc = DeflatedEntry("deflated-crc.bin", content);
    deflatedBadCrc.crc ^= 1;
    RawEntry deflatedLonger = DeflatedEntry("deflated-longer.bin", content);
    deflatedLonger.size = 10000;
    deflatedLonger.crc = Crc(half);
    RawEntry storedBadCrc = StoredEntry("stored-crc.bin", content);
    storedBadCrc.crc ^= 1;
    RawEntry storedLonger = StoredEntry("stored-longer.bin", content);
    storedLonger.size = 10000;
    storedLonger.crc = Crc(half);
    RawEntry aesBadCrc = AesEntry("aes-crc.bin", content, "pw", 1, 1, true);
    aesBadCrc.crc ^= 1;
    ASSERT_EQ(Load(BuildZip({DeflatedEntry("deflated.bin", content), StoredEntry("stored.bin", content),
                             AesEntry("aes.bin", content, "pw", 2, 1, true), deflatedBadCrc, deflatedLonger,
                             storedBadCrc, storedLonger, aesBadCrc, DeflatedEntry("empty.bin", "")})),
              kOk);
    const struct {
        const wchar_t* name;
        uint32_t size;
        Status status;
    } cases[] = {
        {L"deflated.bin", 20000, kOk},
        {L"stored.bin", 20000, kOk},
        {L"aes.bin", 20000, kOk},
        {L"empty.bin", 0, kOk},
        {L"deflated-crc.bin", 20000, ZIP_E_STRUCTURE},
        {L"deflated-longer.bin", 10000, ZIP_E_STRUCTURE},
        {L"stored-crc.bin", 20000, ZIP_E_STRUCTURE},
        {L"stored-longer.bin", 10000, ZIP_E_STRUCTURE},
        {L"aes-crc.bin", 20000, ZIP_E_STRUCTURE},
        {L"deflated-crc.bin", 19999, kOk}, // stopped early: nothing to check yet
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadExactly(*m_archive, c.name, c.size, L"pw"), c.status) << c.name << " " << c.size;
}

TEST_F(EntryStreams, TakesNonAsciiPasswordsAsTheOtherToolsDo) {
    // AES keys come from the UTF-8 bytes; the traditional cipher from whatever bytes the writer
    // had: the archive's code page (OEM 437 here) or UTF-8.
    const std::string content = Sample(3000);
    const std::wstring password = L"p\u00e4ssw\u00f6rd";
    // ansi is a third byte form of the same password. The AES entry keyed with it must be refused,
    // because AES keys come only from UTF-8.
    const std::string oem = "p\x84ssw\x94rd", utf8 = "p\xc3\xa4ssw\xc3\xb6rd", ansi = "p\xe4ssw\xf6rd";
    ASSERT_EQ(Load(BuildZip({TraditionalEntry("t-oem.bin", content, oem, true),
                             TraditionalEntry("t-utf8.bin", content, utf8, true),
                             AesEntry("a-utf8.bin", content, utf8, 3, 1, true),
                             AesEntry("a-ansi.bin", content, ansi, 3, 1, true)})),
              kOk);
    const struct {
        const wchar_t* name;
        Status status;
    } reads[] = {
        {L"t-oem.bin", kOk}, {L"t-utf8.bin", kOk}, {L"a-utf8.bin", kOk}, {L"a-ansi.bin", ZIP_E_BAD_PASSWORD}};
    for (const auto& c : reads) {
        std::string data;
        EXPECT_EQ(ReadEntry(*m_archive, c.name, &data, password.c_str()), c.status) << c.name;
    }

    // Written: the traditional header opens with the code page's bytes when it has every
    // character, else with UTF-8; an AES entry's verifier comes from UTF-8.
    const struct {
        std::wstring password;
        bool aes;
        std::string key;
    } writes[] = {
        {password, false, oem},
        {L"\u5bc6\u7801", false, "\xe5\xaf\x86\xe7\xa0\x81"}, // not in OEM 437
        {password, true, utf8},
    };
    // Each write goes to a fresh empty archive through AddEntry. The first 16 data bytes of the
    // record at offset 0 are then checked against the key expected for that password.
    for (const auto& c : writes) {
        ASSERT_EQ(Load(""), kOk);
        m_archive->SetAesFlag(c.aes);
        ASSERT_EQ(AddEntry(*m_archive, L"w.bin", content, c.password.c_str()), kOk);
        const Bytes bytes = m_driver.Get(kPath);
        const std::string file(bytes.begin(), bytes.end());
        const auto* key = reinterpret_cast<const uint8_t*>(c.key.data());
        uint8_t header[16];
        memcpy(header, file.data() + DataStart(file, 0), sizeof(header));
        // For AES the header is read as strength 1: an 8-byte salt, then the 2-byte verifier that
        // Init must reproduce from the expected key.
        if (c.aes) {
            WinZipAes aes;
            uint8_t verifier[2];
            ASSERT_TRUE(aes.Init(1, key, c.key.size(), header, verifier));
            EXPECT_EQ(memcmp(verifier, header + 8, 2), 0) << c.key;
        } else {
            // For the traditional cipher, the 12-byte header is deciphered with the expected key.
            // Its last byte must equal bits 8 to 15 of kSomeDosTime, so on writing the check byte
            // comes from the time, not the CRC.
            TraditionalCipher cipher;
            cipher.Init(key, c.key.size());
            cipher.Decrypt(header, 12);
            EXPECT_EQ(header[11], static_cast<uint8_t>(kSomeDosTime >> 8)) << c.key;
        }
        std::string data;
        EXPECT_EQ(ReadEntry(*m_archive, L"w.bin", &data, c.password.c_str()), kOk);
    }

    // A lone surrogate has no UTF-8 form: as U+FFFD it would share a key with other passwords.
    ASSERT_EQ(Load(BuildZip({TraditionalEntry("t.bin", content, utf8, true)})), kOk);
    // Writing with the lone surrogate fails for both ciphers, and reading an existing entry with
    // it fails as well.
    for (bool aes : {false, true}) {
        m_archive->SetAesFlag(aes);
        EXPECT_EQ(AddEntry(*m_archive, L"s.bin", content, L"\xd800x"), ZIP_E_BAD_PASSWORD) << aes;
    }
    std::string data;
    EXPECT_EQ(ReadEntry(*m_archive, L"t.bin", &data, L"\xd800x"), ZIP_E_BAD_PASSWORD);
}

TEST_F(EntryStreams, StoresTheCrcEvenWhenAskedNotTo) {
    ASSERT_EQ(Load(""), kOk);
    const std::string content = Sample(5000);
    ByteStream* stream = nullptr;
    EntryInfo info;
    // kOpenNoCrc is passed, yet the CRC-32 at offset 16 of the central record must equal the
    // content's. The entry must also read back after a remount.
    ASSERT_EQ(m_archive->Open(L"x.bin", kOpenCreateNew | kOpenWrite | kOpenNoCrc, &info, nullptr, &stream),
              kOk);
    Status error = kOk;
    ASSERT_EQ(stream->Write(content.data(), 5000, &error), 5000u);
    ASSERT_EQ(m_archive->CloseStream(stream), kOk);
    const Bytes bytes = m_driver.Get(kPath);
    const std::string file(bytes.begin(), bytes.end());
    EXPECT_EQ(Get32(reinterpret_cast<const uint8_t*>(file.data()) + file.find("PK\1\2") + 16), Crc(content));
    ASSERT_EQ(Remount(), kOk);
    std::string data;
    EXPECT_EQ(ReadEntry(*m_archive, L"x.bin", &data), kOk);
}

TEST_F(EntryStreams, KeepsTheDeflaterAfterAnEntryWasRead) {
    // A read during an update must not take the place of the deflater that the update's
    // entries share: each new deflater costs a stream buffer (and zlib's state).
    ASSERT_EQ(Load(BuildZip({DeflatedEntry("r.txt", Sample(5000))})), kOk);
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    std::string data;
    ASSERT_EQ(ReadEntry(*m_archive, L"r.txt", &data), kOk);
    const std::wstring names[] = {L"a", L"b", L"c"};
    const std::string content = Sample(4000);
    // The first entry makes the writing stream (its buffer, and the block deflater's where two
    // processors work); the others make nothing.
    CountAllocations(kSmallStreamBuffer);
    ASSERT_EQ(AddEntry(*m_archive, names[0], content), kOk);
    // made counts the allocations during the first entry. The counter is restarted before the next
    // two entries, which must allocate nothing. CountAllocations is then called with 0 before the
    // checks.
    const int64_t made = CountedAllocations();
    CountAllocations(kSmallStreamBuffer);
    for (const std::wstring& name : {names[1], names[2]})
        ASSERT_EQ(AddEntry(*m_archive, name, content), kOk);
    const int64_t again = CountedAllocations();
    CountAllocations(0);
    EXPECT_GE(made, 1);
    EXPECT_EQ(again, 0);
    ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
    // Reading an entry after the commit shows that the shared deflater still wrote valid data
    // after the earlier read.
    EXPECT_EQ(ReadEntry(*m_archive, L"c", &data), kOk);
}

TEST_F(EntryStreams, AKeptInflaterStartsTheNextEntryAfresh) {
    // The inflater is kept between reads. An entry read only in part leaves compressed input in
    // it; the next entry must not begin with that input. Noise compresses badly, so the first read
    // takes in much more input than the few bytes asked for.
    std::string noise(200000, '\0');
    uint32_t seed = 11;
    // Each byte is bits 16 to 23 of the generator, so the data barely compresses. The 100-byte
    // read therefore pulls in far more compressed input than it returns.
    for (char& c : noise)
        c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    const std::string second = Sample(3000);
    ASSERT_EQ(Load(BuildZip({DeflatedEntry("first.bin", noise), DeflatedEntry("second.txt", second)})), kOk);
    ByteStream* stream = nullptr;
    EntryInfo info;
    ASSERT_EQ(m_archive->Open(L"first.bin", kOpenExisting | kOpenRead, &info, nullptr, &stream), kOk);
    char head[100];
    ASSERT_EQ(stream->Read(head, sizeof(head)), int32_t(sizeof(head)));
    EXPECT_EQ(std::string(head, sizeof(head)), noise.substr(0, sizeof(head)));
    // Closing after a partial read gives kOk. The next entry, read through the kept inflater, must
    // still match exactly.
    ASSERT_EQ(m_archive->CloseStream(stream), kOk);
    std::string data;
    ASSERT_EQ(ReadEntry(*m_archive, L"second.txt", &data), kOk);
    EXPECT_TRUE(data == second);
}

TEST_F(EntryStreams, DeflatesInBlocksThatReadBackAsOneStream) {
    // Sizes about the block deflater's block and pair boundaries, compressible and not.
    constexpr uint32_t kBlock = BlockDeflater::kBlock;
    // The sizes sit just below, at and just above 64 KiB and one and two blocks, plus five blocks
    // and 7. Each size is written from both the text and the noise source, 22 entries in all, and
    // each is read back after a remount.
    const size_t sizes[] = {0,          1,          65535,          65536,         kBlock - 1,
                            kBlock,     kBlock + 1, 2 * kBlock - 1, 2 * kBlock, 2 * kBlock + 1,
                            5 * kBlock + 7};
    ASSERT_EQ(Load(BuildZip({})), kOk);
    ASSERT_EQ(m_archive->BeginUpdate(), kOk);
    std::string noise(5 * kBlock + 7, '\0');
    uint32_t seed = 7;
    for (char& c : noise)
        c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    const std::string text = Sample(5 * kBlock + 7);
    const std::string* const sources[] = {&text, &noise};
    for (size_t size : sizes)
        for (const std::string* source : sources) {
            const std::wstring name = std::to_wstring(size) + (source == &text ? L".txt" : L".bin");
            ASSERT_EQ(AddEntry(*m_archive, name, source->substr(0, size)), kOk) << size;
        }
    ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
    ASSERT_EQ(Remount(), kOk);
    for (size_t size : sizes)
        for (const std::string* source : sources) {
            const std::wstring name = std::to_wstring(size) + (source == &text ? L".txt" : L".bin");
            std::string data;
            ASSERT_EQ(ReadEntry(*m_archive, name, &data), kOk) << size;
            EXPECT_TRUE(data == source->substr(0, size)) << size;
        }
}

TEST_F(EntryStreams, MakesEveryCipherHeaderAfresh) {
    // Two writes of one entry with one password and one time: a constant or clock-based source
    // would give equal salts or headers.
    for (bool aes : {false, true}) {
        ASSERT_EQ(Load(""), kOk);
        m_archive->SetAesFlag(aes);
        ASSERT_EQ(m_archive->BeginUpdate(), kOk);
        ASSERT_EQ(AddEntry(*m_archive, L"one", "same", L"pw"), kOk);
        ASSERT_EQ(AddEntry(*m_archive, L"two", "same", L"pw"), kOk);
        ASSERT_EQ(m_archive->CommitUpdate(true, nullptr, nullptr), kOk);
        const Bytes bytes = m_driver.Get(kPath);
        const std::string file(bytes.begin(), bytes.end());
        // Exactly two local records must be found. The first data bytes of each are compared: 8
        // for AES, 12 for the traditional header.
        const std::vector<size_t> headers = LocalHeaders(file);
        ASSERT_EQ(headers.size(), 2u);
        const size_t length = aes ? 8 : 12; // the salt; the whole enciphered header
        EXPECT_NE(file.substr(DataStart(file, headers[0]), length),
                  file.substr(DataStart(file, headers[1]), length))
            << aes;
        // AES entries need version 5.1 to be extracted, in both headers.
        const auto* raw = reinterpret_cast<const uint8_t*>(file.data());
        // Offset 4 of a local record and offset 6 of a central record hold the version needed to
        // extract: 51 for AES, 20 otherwise.
        EXPECT_EQ(Get16(raw + headers[0] + 4), aes ? 51 : 20);
        EXPECT_EQ(Get16(raw + file.find("PK\1\2") + 6), aes ? 51 : 20);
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
