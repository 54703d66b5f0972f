// The mutation run: damaged indexes, made from valid ones by flipping bits, writing boundary values
// over the header and the slots, cutting, extending and shifting the bytes and breaking the paths'
// terminators. In memory each must be refused or read whole and consistent; on disk each must be
// set aside (kept as it was) or used, and what the bin holds afterwards is always a sound index.
// Nothing may crash or hang.
#include "IndexBytes.h"
#include "TestSupport.h"
#include "recycle/IndexFormat.h"
#include "recycle/RecycleIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <stdio.h>

using namespace shell;
using namespace recycletest;

namespace {

// Runs a seeded Mutator over six valid indexes and checks two things about each damaged result. In
// memory, ParseIndex either refuses it as Damaged or returns a model that ExpectSound finds
// consistent and able to round-trip through WriteIndex. On disk, the damaged bytes are written as
// the bin's index and opened through RecycleIndex, then edited if valid; the outcome it reports
// decides which checks apply. g_current holds the number of the mutation being tried, so
// ReportCrash can name it if the process dies.
constexpr int kInMemory = 200000;
constexpr int kOnDisk = 2500;
constexpr wchar_t kBin[] = L"\\~Recycled";
// Set before each mutation is tried and read only by ReportCrash, so a crash report names the
// mutation that caused it; -1 means none has started.
volatile LONG g_current = -1;

// Prints the exception code and the current mutation, then returns EXCEPTION_CONTINUE_SEARCH so
// the crash goes on to the usual handling rather than being swallowed.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
    fprintf(stderr, "crash 0x%08lx on damaged index %ld\n", info->ExceptionRecord->ExceptionCode, g_current);
    fflush(stderr);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Valid indexes of each shape: empty, a few entries, grown past one block, with spare bytes after
// the paths, with stored names, and the older format.
std::vector<std::vector<uint8_t>> BaseIndexes() {
    // Each base must parse as not Damaged (the first test asserts it), so every mutation starts
    // from a readable index of a known shape.
    std::vector<std::vector<uint8_t>> bases;
    bases.push_back(Bytes(IndexOf({}, {})));
    bases.push_back(
        Bytes(IndexOf({L"\\My Documents\\a.txt", L"\\Storage Card\\b.doc", L"\\c"}, {1, 70000, 0})));
    std::vector<std::wstring> many;
    std::vector<uint32_t> sizes;
    for (int i = 0; i < 300; ++i) {
        many.push_back(L"\\Temp\\file number " + std::to_wstring(i) + L".bin");
        sizes.push_back(static_cast<uint32_t>(i) * 40503u);
    }
    // 300 entries pass the 256-slot table, so this index is written with 512 slots.
    bases.push_back(Bytes(IndexOf(many, sizes, false, 512)));
    RawIndex spare = IndexOf({L"\\x\\y.txt"}, {9});
    // Bytes after the last terminated path, with a zero unit between them, exercise trailing data
    // in the string area.
    spare.strings.insert(spare.strings.end(), {0x41, 0, 0x42});
    bases.push_back(Bytes(spare));
    bases.push_back(Bytes(IndexOf({L"\\a\\x.txt", L"\\b\\x.txt", L"\\c\\x.txt"}, {1, 2, 3}, false, 256,
                                  {L"", L"x (2).txt", L"x (3).txt"})));
    bases.push_back(Bytes(IndexOf({L"\\old\\one.txt", L"\\old\\two.txt"}, {5, 6}, true)));
    return bases;
}

class Mutator {
  public:
    explicit Mutator(uint32_t seed) : m_random(seed) {}

    std::vector<uint8_t> Mutate(std::vector<uint8_t> bytes) {
        // One to three rounds stack damage, so a cut can follow a field write and so on;
        // WriteField is chosen twice as often as each other kind (cases 1 and 2).
        const int rounds = 1 + static_cast<int>(Below(3));
        for (int i = 0; i < rounds; ++i) {
            switch (Below(7)) {
            case 0:
                FlipBits(bytes);
                break;
            case 1:
            case 2:
                WriteField(bytes);
                break;
            case 3:
                bytes.resize(CutPoint(bytes));
                break;
            case 4:
                Extend(bytes);
                break;
            case 5:
                BreakTerminator(bytes);
                break;
            default:
                Shift(bytes);
                break;
            }
        }
        return bytes;
    }

  private:
    // Returns 0 for n == 0 instead of building a distribution over an empty range, so the mutators
    // work on empty byte vectors.
    size_t Below(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(m_random) : 0; }

    uint32_t AreaStart(const std::vector<uint8_t>& bytes) const {
        // The word at offset 8 is the slot count (HeaderWord(8) is the table size in the other
        // file), each slot takes 12 bytes after a 16-byte header; 256 slots give 16 + 3072 = 3088.
        // The product is taken in 32 bits, so a huge count wraps.
        return bytes.size() >= 12 ? 16 + GetU32(bytes.data() + 8) * 12 : 16;
    }

    void FlipBits(std::vector<uint8_t>& bytes) {
        if (bytes.empty()) return;
        for (size_t n = 1 + Below(8); n > 0; --n)
            bytes[Below(bytes.size())] ^= static_cast<uint8_t>(1 << Below(8));
    }

    // A boundary value over a header field, a field of one of the first slots, or any word.
    void WriteField(std::vector<uint8_t>& bytes) {
        if (bytes.size() < 4) return;
        const uint32_t size = static_cast<uint32_t>(bytes.size()), area = AreaStart(bytes);
        // Values derived from size and area are computed in 32 bits, so they can wrap: size 40
        // with area 3088 makes size - area equal 0xFFFFF418.
        const uint32_t values[] = {0,
                                   1,
                                   2,
                                   0xFF,
                                   0x100,
                                   0x101,
                                   0x7FFF,
                                   0xFFFF,
                                   0x7FFFFFFF,
                                   0x80000000u,
                                   0xFFFFFFFFu,
                                   0xFFFFFFFEu,
                                   size,
                                   size - 1,
                                   size + 1,
                                   area,
                                   area - 1,
                                   size - area,
                                   size - area - 1,
                                   size - area + 1,
                                   256,
                                   257,
                                   0xAAEECCBBu,
                                   0xEEBBCCAAu};
        size_t at;
        switch (Below(3)) {
        case 0:
            // One of the four header words at offsets 0, 4, 8 or 12.
            at = 4 * Below(4);
            break;
        case 1:
            // One of the three 4-byte fields of the first six slots, e.g. Below(6) = 2 and
            // Below(3) = 1 give 16 + 24 + 4 = 44.
            at = 16 + 12 * Below(6) + 4 * Below(3);
            break;
        default:
            at = Below(bytes.size());
            break;
        }
        // One time in four a fully random word instead of a boundary value.
        const uint32_t value = Below(4) == 0 ? static_cast<uint32_t>(m_random())
                                             : values[Below(sizeof(values) / sizeof(values[0]))];
        // Stored little-endian and clipped at the end of the buffer, so a word at the last byte
        // writes only its low byte and never grows the vector.
        for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }

    // Anywhere, or near a boundary: the header, the end of the table, the end of the file.
    size_t CutPoint(const std::vector<uint8_t>& bytes) {
        const size_t size = bytes.size();
        const size_t around[] = {16, AreaStart(bytes), size};
        const size_t base = around[Below(3)];
        const size_t step = Below(7);
        // step 0..6 moves the cut from 3 before to 3 after the chosen boundary, floored at 0: base
        // 16 with step 0 cuts at 13, with step 6 at 19.
        const size_t beside = base + step >= 3 ? base + step - 3 : 0;
        // Half the cuts land near a boundary (clamped to the size, so they never lengthen); the
        // others anywhere from 0 to the whole length.
        return Below(2) ? std::min(beside, size) : Below(size + 1);
    }

    void Extend(std::vector<uint8_t>& bytes) {
        const size_t count = 1 + Below(600);
        // The whole extension is either all zeros, which can look like empty slots or terminators,
        // or all random bytes.
        const bool zeros = Below(2) == 0;
        for (size_t i = 0; i < count; ++i)
            bytes.push_back(zeros ? 0 : static_cast<uint8_t>(m_random()));
    }

    void BreakTerminator(std::vector<uint8_t>& bytes) {
        const size_t area = AreaStart(bytes);
        for (size_t tries = 0; tries < 8 && area + 2 <= bytes.size(); ++tries) {
            // Only even offsets from the area start are tried, so the probe lands on whole UTF-16
            // units; the area start is always even (16 + 12 * count).
            const size_t at = area + 2 * Below((bytes.size() - area) / 2);
            // A zero unit is a path terminator or empty padding; setting its low byte to 0x41
            // makes it a character, so a path can run on into the next. After eight misses the
            // bytes are left unchanged.
            if (at + 1 < bytes.size() && bytes[at] == 0 && bytes[at + 1] == 0) {
                bytes[at] = 0x41;
                return;
            }
        }
    }

    // Bytes inserted or removed in the middle move everything after them.
    void Shift(std::vector<uint8_t>& bytes) {
        const size_t at = Below(bytes.size() + 1);
        // An offset equal to the size always inserts, which then appends at the end.
        if (Below(2) && at < bytes.size()) {
            bytes.erase(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 1 + Below(24)));
        } else {
            // The inserted run repeats one byte value, from 1 to 24 times.
            bytes.insert(bytes.begin() + at, 1 + Below(24), static_cast<uint8_t>(Below(256)));
        }
    }

    std::mt19937 m_random;
};

// What a trusted index must be, whatever bytes it came from; and it must write back as it read.
void ExpectSound(const ParsedIndex& parsed, size_t size) {
    const IndexModel& model = parsed.model;
    // Checked against the size of the damaged bytes, not the rewritten ones: an accepted index may
    // not claim a table or string area longer than its file.
    ASSERT_LE(model.entries.size(), model.capacity);
    ASSERT_LE(StringAreaStart(model.capacity), size);
    for (const IndexEntry& entry : model.entries) {
        ASSERT_LE(entry.path.size(), kMaxOriginalPath);
        ASSERT_LE(entry.storedName.size(), kMaxOriginalPath);
    }
    // The round trip must give back the Current shape even when the input was the older format,
    // with each path, size and stored name unchanged and in order.
    const std::vector<uint8_t> written = WriteIndex(model);
    ASSERT_FALSE(written.empty()) << "what is read can be written back";
    const ParsedIndex again = ParseIndex(written.data(), written.size());
    ASSERT_EQ(again.shape, IndexShape::Current);
    ASSERT_EQ(again.model.entries.size(), model.entries.size());
    for (size_t i = 0; i < model.entries.size(); ++i) {
        ASSERT_EQ(again.model.entries[i].path, model.entries[i].path);
        ASSERT_EQ(again.model.entries[i].size, model.entries[i].size);
        ASSERT_EQ(again.model.entries[i].storedName, model.entries[i].storedName);
    }
}

TEST(RecycleIndexMutation, DamagedIndexesInMemoryAreRefusedOrReadWhole) {
    SetUnhandledExceptionFilter(ReportCrash);
    const std::vector<std::vector<uint8_t>> bases = BaseIndexes();
    for (const auto& base : bases)
        ASSERT_NE(ParseIndex(base.data(), base.size()).shape, IndexShape::Damaged);
    Mutator mutator(20260601);
    int accepted = 0;
    DWORD slowest = 0;
    const DWORD start = GetTickCount();
    for (int i = 0; i < kInMemory; ++i) {
        g_current = i;
        // Bases are used in turn, each about 33,333 times over the 200,000 runs.
        const std::vector<uint8_t> bytes = mutator.Mutate(bases[i % bases.size()]);
        const DWORD began = GetTickCount();
        const ParsedIndex parsed = ParseIndex(bytes.data(), bytes.size());
        if (parsed.shape != IndexShape::Damaged) {
            ++accepted;
            ExpectSound(parsed, bytes.size());
        }
        // The time covers the parse and ExpectSound; GetTickCount steps coarsely, so short checks
        // often read 0.
        slowest = std::max<DWORD>(slowest, GetTickCount() - began);
        // An ASSERT inside ExpectSound returns only from that helper, so the loop checks
        // HasFailure itself and stops at the first bad mutation, naming it.
        if (HasFailure()) {
            ADD_FAILURE() << "damaged index " << i;
            return;
        }
    }
    printf("%d damaged indexes in memory in %lu ms: %d read, %d refused; slowest %lu ms\n", kInMemory,
           GetTickCount() - start, accepted, kInMemory - accepted, slowest);
    EXPECT_LT(slowest, 500u) << "one check took too long";
}

TEST(RecycleIndexMutation, DamagedIndexFilesAreSetAsideOrUsedSoundly) {
    SetUnhandledExceptionFilter(ReportCrash);
    testing_support::TestRegistry registry;
    testing_support::TempDevice device;
    device.MakeFolder(kBin);
    // The host path of the first set-aside name; it is deleted before each round so that every
    // round that sets aside uses slot 1 again.
    const std::wstring aside = device.Host(SetAsidePath(kBin, 1));
    const std::vector<std::vector<uint8_t>> bases = BaseIndexes();
    Mutator mutator(20260602);
    int setAside = 0, used = 0, other = 0;
    const DWORD start = GetTickCount();
    for (int i = 0; i < kOnDisk; ++i) {
        g_current = i;
        const std::vector<uint8_t> bytes = mutator.Mutate(bases[i % bases.size()]);
        // Only what a round can leave behind goes: a folder made anew each time would double the time.
        DeleteFileW(aside.c_str());
        device.WriteFile(L"\\~Recycled\\~Recycle.rrb", AsString(bytes));
        // Keeps a real file in the bin so FindEntry has something to look up.
        device.WriteFile(L"\\~Recycled\\a.txt", "a");
        RecycleIndex::Opened how;
        {
            // The inner scope closes the index before its file is read back, so what is read is
            // what the object left.
            RecycleIndex index(kBin, true);
            how = index.How();
            if (index.IsValid()) {
                index.FindEntry(L"a.txt", nullptr);
                index.AddEntry(3, L"\\m\\new.txt");
                // Removal is tried only when more than one entry is present.
                if (index.Count() > 1) index.RemoveEntries(0, 0);
                index.Trim(10);
            }
        }
        const std::vector<uint8_t> left = AsBytes(device.ReadFile(L"\\~Recycled\\~Recycle.rrb"));
        const ParsedIndex after = ParseIndex(left.data(), left.size());
        if (how == RecycleIndex::Opened::SetAside) {
            ++setAside;
            // A set-aside index must keep the damaged bytes exactly, and a new Current index must
            // take its place.
            ASSERT_EQ(AsBytes(device.ReadFile(SetAsidePath(kBin, 1))), bytes) << "damaged index " << i;
            ASSERT_EQ(after.shape, IndexShape::Current) << "damaged index " << i;
        } else if (how == RecycleIndex::Opened::Existing || how == RecycleIndex::Opened::Converted) {
            ++used;
            ASSERT_EQ(after.shape, IndexShape::Current) << "damaged index " << i << ": " << after.problem;
        } else {
            // Any other outcome is counted but not checked further.
            ++other;
        }
        // No file under the index's name with a 2 appended may be left after any round, whatever
        // the outcome.
        ASSERT_FALSE(device.Exists(L"\\~Recycled\\~Recycle.rrb2")) << "damaged index " << i;
    }
    printf("%d damaged index files in %lu ms: %d set aside, %d used, %d neither\n", kOnDisk,
           GetTickCount() - start, setAside, used, other);
}

} // namespace
