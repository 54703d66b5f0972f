// The mutation run: thousands of damaged archives, made from valid ones by flipping bits, writing
// extreme values into header fields, cutting, inserting and repeating bytes, are opened, listed,
// read in full and (some) updated. Nothing may crash, hang or allocate without bound; each
// damaged archive must simply fail or succeed.
#include "archive/ZipArchive.h"
#include "support/ArchiveHelpers.h"
#include "support/CipherEntries.h"
#include "support/MemoryDriver.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <random>
#include <stdio.h>

using namespace zip;
using namespace ziptest;

namespace {

const wchar_t kPath[] = L"\\m.zip";
// The number of damaged archives made and exercised in one run.
constexpr int kArchives = 60000;
// 512u << 20 is 512 MiB, the ceiling on peak pagefile usage checked at the end.
constexpr SIZE_T kMemoryCeiling = 512u << 20;
// Index of the archive being exercised, read by the crash filter; it is -1 until the loop starts.
volatile LONG g_current = -1;

// Reports which damaged archive was running when an unhandled exception hit, then returns
// EXCEPTION_CONTINUE_SEARCH so the exception goes on to the default handling.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
    fprintf(stderr, "crash 0x%08lx on damaged archive %ld\n", info->ExceptionRecord->ExceptionCode,
            g_current);
    fflush(stderr);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Linear congruential generator: the top byte of each state modulo 10 picks one of ten characters,
// so the same size and seed always give the same compressible text.
std::string Text(size_t size, uint32_t seed) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1664525 + 1013904223;
        text += static_cast<char>("abcdefgh \n"[(seed >> 24) % 10]);
    }
    return text;
}

// Valid archives of every kind the reader knows, written by the library itself and by hand.
std::vector<std::string> BaseArchives() {
    std::vector<std::string> bases;
    // Kind 0 has no password, kind 1 has a password with the AES flag off, and kind 2 has the flag
    // on with strength 3.
    for (int kind = 0; kind < 3; ++kind) {
        MemoryDriver driver;
        driver.Put(kPath, "");
        ZipArchive archive(kPath, &driver);
        archive.Mount();
        archive.SetAesFlag(kind == 2);
        archive.SetAesStrength(kind == 2 ? 3 : 1);
        const wchar_t* password = kind == 0 ? nullptr : L"pw";
        archive.BeginUpdate();
        AddFolder(archive, L"dir");
        AddFolder(archive, L"dir\\sub");
        // Level 6 deflates the next two entries and level 0 stores the two after them.
        archive.SetCompressionLevel(6);
        AddEntry(archive, L"dir\\deflated.txt", Text(3000, 1), password);
        AddEntry(archive, L"dir\\sub\\small.txt", "tiny", password);
        archive.SetCompressionLevel(0);
        AddEntry(archive, L"stored.bin", Text(700, 2), password);
        AddEntry(archive, L"empty", "", password);
        archive.CommitUpdate(true, nullptr, nullptr);
        archive.Close();
        const Bytes bytes = driver.Get(kPath);
        bases.emplace_back(bytes.begin(), bytes.end());
    }
    // A streamed entry whose data descriptor has no signature, in an archive with bytes before it
    // and a comment.
    RawEntry streamed = DeflatedEntry("streamed.txt", Text(2000, 3));
    streamed.descriptor = true;
    streamed.descriptorSignature = false;
    ArchiveShape shape;
    shape.prefix = "SFX";
    shape.comment = "comment";
    bases.push_back(
        BuildZip({streamed, AesEntry("ae2.bin", Text(900, 4), "pw", 1, 2, true),
                  TraditionalEntry("t/x.txt", Text(500, 5), "pw", true), StoredEntry("a/b/c/", "")},
                 shape));
    // 64-bit records of every kind: blocks in both headers, a streamed entry with 8-byte sizes in
    // its descriptor, the 64-bit end record and its locator, behind data the offsets do not count.
    RawEntry wide = DeflatedEntry("w/wide.txt", Text(1500, 6));
    wide.zip64 = true;
    RawEntry streamed64 = DeflatedEntry("streamed64.txt", Text(800, 7));
    streamed64.descriptor = true;
    streamed64.zip64Descriptor = true;
    ArchiveShape wideShape;
    wideShape.prefix = "STUB";
    wideShape.zip64End = true;
    bases.push_back(BuildZip({wide, streamed64, StoredEntry("plain", "p")}, wideShape));
    return bases;
}

class Mutator {
  public:
    // A fixed seed makes every run produce the same damaged archives.
    explicit Mutator(uint32_t seed) : m_random(seed) {}

    std::string Mutate(std::string bytes) {
        // One to four rounds; the loop stops early if a cut leaves no bytes.
        const int rounds = 1 + static_cast<int>(Below(4));
        for (int i = 0; i < rounds && !bytes.empty(); ++i) {
            // Six choices with WriteField on two of them, so field overwrites make up a third of
            // the rounds.
            switch (Below(6)) {
            case 0:
                FlipBits(bytes);
                break;
            case 1:
            case 2:
                WriteField(bytes);
                break;
            case 3:
                // Cuts to any length from 0 to the full size.
                bytes.resize(Below(bytes.size() + 1));
                break;
            case 4:
                // Inserts a run of 1 to 64 copies of one byte value anywhere, including at the
                // end.
                bytes.insert(Below(bytes.size() + 1),
                             std::string(1 + Below(64), static_cast<char>(Below(256))));
                break;
            default:
                Repeat(bytes);
                break;
            }
        }
        return bytes;
    }

  private:
    // Uniform in 0 to n-1; n of 0 returns 0, since the distribution cannot be built for the range
    // 0 to -1.
    size_t Below(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(m_random) : 0; }

    // Flips one to eight single bits; Mutate calls it only on non-empty bytes, so
    // Below(bytes.size()) is a valid index.
    void FlipBits(std::string& bytes) {
        for (size_t n = 1 + Below(8); n > 0; --n)
            bytes[Below(bytes.size())] ^= static_cast<char>(1 << Below(8));
    }

    // Writes an extreme value over a field of a record: sizes, counts, offsets, lengths.
    void WriteField(std::string& bytes) {
        // Each "PK" marks a possible record start, and overlapping matches are found because the
        // search resumes one byte later.
        std::vector<size_t> records;
        for (size_t at = bytes.find("PK"); at != std::string::npos; at = bytes.find("PK", at + 1))
            records.push_back(at);
        size_t at =
            records.empty() ? Below(bytes.size()) : records[Below(records.size())] + 4 + 2 * Below(21);
        static const uint32_t values[] = {0,          1,       0x7F, 0xFF, 0xFFFF, 0x7FFFFFFF,
                                          0xFFFFFFFF, 0x10000, 46,   30,   22};
        // One time in three the value is random, otherwise it comes from the list.
        uint32_t value = Below(3) == 0 ? static_cast<uint32_t>(m_random()) : values[Below(std::size(values))];
        const size_t width = Below(2) ? 4 : 2;
        // Writes 2 or 4 bytes little-endian, and the write stops at the end of the data.
        for (size_t i = 0; i < width && at + i < bytes.size(); ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
    }

    void Repeat(std::string& bytes) {
        const size_t from = Below(bytes.size());
        // from is below the size, so at least one byte remains, and the copied length runs from 1
        // to min(200, remaining).
        const size_t length = 1 + Below(std::min<size_t>(200, bytes.size() - from));
        bytes.insert(Below(bytes.size() + 1), bytes.substr(from, length));
    }

    std::mt19937 m_random;
};

// Narrows each wide character to one char, for failure messages only.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

struct Tally {
    int mounted = 0;
    int entriesRead = 0;
    int entriesRefused = 0;
};

void Exercise(MemoryDriver& driver, bool update, Tally* tally) {
    ZipArchive archive(kPath, &driver);
    // Failing to mount is an allowed outcome for a damaged archive.
    if (archive.Mount() != kOk) return;
    ++tally->mounted;
    const std::vector<std::wstring> names = ListAll(archive);
    std::string data;
    for (const std::wstring& name : names) {
        // Each entry is read with the password "pw"; the result goes into one of the two counters.
        ++(ReadEntry(archive, name, &data, L"pw") == kOk ? tally->entriesRead : tally->entriesRefused);
        // An entry cannot produce more than it declares.
        EntryInfo info;
        if (archive.GetInfo(name.c_str(), nullptr, &info) == kOk) {
            EXPECT_LE(data.size(), info.size) << Narrow(name);
        }
    }
    // Each tenth archive is also updated: one entry is added, the last listed one is deleted, and
    // the result is listed again.
    if (update && !names.empty()) {
        archive.BeginUpdate();
        AddEntry(archive, L"added.txt", "added");
        archive.Delete(names.back().c_str());
        archive.CommitUpdate(true, nullptr, nullptr);
        ListAll(archive);
    }
}

TEST(Mutation, DamagedArchivesFailCleanly) {
    SetUnhandledExceptionFilter(ReportCrash);
    const std::vector<std::string> bases = BaseArchives();
    // Every base must mount before it is damaged, so a failure later comes from the damage.
    for (const std::string& base : bases) {
        MemoryDriver driver;
        driver.Put(kPath, base);
        ZipArchive archive(kPath, &driver);
        ASSERT_EQ(archive.Mount(), kOk) << "a base archive must be valid";
    }
    Mutator mutator(20240601);
    Tally tally;
    DWORD slowest = 0;
    int slowestIndex = 0;
    for (int i = 0; i < kArchives; ++i) {
        g_current = i;
        MemoryDriver driver;
        // The bases are used in turn.
        driver.Put(kPath, mutator.Mutate(bases[i % bases.size()]));
        const DWORD start = GetTickCount();
        Exercise(driver, i % 10 == 0, &tally);
        // Unsigned subtraction keeps the elapsed time right across a wrap of the tick count.
        const DWORD took = GetTickCount() - start;
        if (took > slowest) {
            slowest = took;
            slowestIndex = i;
        }
        // Stops at the first failed expectation and names the archive that caused it.
        if (HasFailure()) {
            ADD_FAILURE() << "damaged archive " << i;
            break;
        }
    }
    PROCESS_MEMORY_COUNTERS memory = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    printf(
        "%d damaged archives, %d opened, %d entries read, %d refused; slowest %lu ms (#%d); peak working set "
        "%llu MiB\n",
        kArchives, tally.mounted, tally.entriesRead, tally.entriesRefused, slowest, slowestIndex,
        static_cast<unsigned long long>(memory.PeakWorkingSetSize >> 20));
    // The slowest single archive must finish under 5000 ms.
    EXPECT_LT(slowest, 5000u) << "archive " << slowestIndex;
    EXPECT_LT(memory.PeakPagefileUsage, kMemoryCeiling);
}

} // namespace
