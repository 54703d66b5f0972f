// The memory manager: where blocks come from, what their headers say, and bitmaps.
#include "MemoryManagerImpl.h"
#include "PrivateHeap.h"

#include <gtest/gtest.h>

#include <thread>

#include <stdint.h>
#include <string.h>
#include <vector>

using shell::StandardMemoryManager;

namespace {

// A private heap that cannot grow past a small size, so that allocations from it fail on demand.
class SmallHeap : public PrivateHeap {
public:
    SmallHeap() { Create(0x10000, 0x10000); }
    // Counts each time the heap reports it cannot satisfy a request and returns 0, so a test can
    // show that this hook was reached before the manager looked elsewhere.
    int OnExhausted(HANDLE, size_t, int) override {
        ++exhausted;
        return 0;
    }
    int exhausted = 0;
};

// One case: a request size, whether the manager is given a private heap, and the sign its header
// must carry.
struct Where {
    size_t bytes;
    bool withHeap;
    int sign; // sign of the header: +1 virtual memory, 0 private heap, -1 C runtime
};

class MemoryBlocks : public testing::TestWithParam<Where> {};

TEST_P(MemoryBlocks, GoWhereTheirSizeSends) {
    const Where where = GetParam();
    PrivateHeap* heap = where.withHeap ? new PrivateHeap : nullptr;
    auto* manager = new StandardMemoryManager(heap);
    void* block = manager->Alloc(where.bytes);
    ASSERT_NE(block, nullptr);
    const int32_t header = StandardMemoryManager::HeaderOf(block);
    // Reduces the header to -1, 0 or +1: a header of -100 gives 0 - 1 = -1, and a header of 4096
    // gives 1 - 0 = +1.
    EXPECT_EQ((header > 0) - (header < 0), where.sign);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << "blocks keep the heap's alignment";
    // Writes every requested byte, so the whole size must belong to the block.
    memset(block, 0xA5, where.bytes);
    manager->Free(block);
    // The total returns to zero only if Free takes away exactly what Alloc added for this block.
    EXPECT_EQ(manager->TotalBytes(), 0);
    // The manager is torn down before the heap it draws on, and through Destroy rather than
    // delete.
    manager->Destroy();
    if (heap) heap->Destroy();
}

// 0x400000 bytes still stays on a heap, and one byte more goes to virtual memory, with or without
// a private heap.
INSTANTIATE_TEST_SUITE_P(Thresholds, MemoryBlocks,
                         testing::Values(Where{1, false, -1}, Where{0x400000, false, -1}, Where{0x400001, false, 1},
                                         Where{100, true, 0}, Where{0x400000, true, 0}, Where{0x400001, true, 1}));

TEST(MemoryManager, RequestsThatCannotCarryAHeaderFailWithoutAllocating) {
    StandardMemoryManager manager;
    // None of these sizes fits a positive 32-bit header once the header bytes are added. SIZE_MAX
    // and SIZE_MAX - 3 would also wrap when the header is added.
    for (size_t bytes : {SIZE_MAX, SIZE_MAX - 3, size_t(0x7FFFFFFF), size_t(0x80000000)}) {
        EXPECT_EQ(manager.Alloc(bytes), nullptr) << bytes;
        EXPECT_EQ(manager.AllocAligned(bytes, 16), nullptr) << bytes;
    }
    void* block = manager.Alloc(10);
    // After a failed Realloc the old block is still live: it is freed below, and the total reaches
    // zero.
    EXPECT_EQ(manager.Realloc(block, SIZE_MAX), nullptr);
    manager.Free(block);
    EXPECT_EQ(manager.TotalBytes(), 0);
}

TEST(MemoryManager, TwoThreadsCountTheirBlocksWithoutLosingAny) {
    // The list view's loader allocates thumbnails while the window thread frees others: the totals
    // and the private heap's first creation must hold under both.
    for (bool withHeap : {false, true}) {
        SCOPED_TRACE(withHeap ? "private heap" : "runtime heap");
        PrivateHeap* heap = withHeap ? new PrivateHeap() : nullptr;
        StandardMemoryManager manager(heap);
        // Each pass allocates 16 to 527 bytes (16 + i % 512) and frees the block at once, so both
        // threads update the shared total constantly.
        auto work = [&manager] {
            for (int i = 0; i < 20000; ++i) {
                void* block = manager.Alloc(static_cast<size_t>(16 + i % 512));
                ASSERT_NE(block, nullptr);
                manager.Free(block);
            }
        };
        std::thread one(work), two(work);
        one.join();
        two.join();
        // An update lost between the two threads would leave a non-zero total here.
        EXPECT_EQ(manager.TotalBytes(), 0);
        if (heap) {
            // The private heap's own count must also balance, beyond the manager's total.
            EXPECT_EQ(heap->BytesAllocated(), 0u);
            heap->Destroy();
        }
    }
}

TEST(MemoryManager, ReallocOfAVirtualMemoryBlockCopiesOnlyWhatBothBlocksHold) {
    StandardMemoryManager manager;
    // 0x500000 is above the 0x400000 limit, so the block starts in virtual memory.
    const size_t big = 0x500000;
    auto* block = static_cast<uint8_t*>(manager.Alloc(big));
    ASSERT_NE(block, nullptr);
    // Byte i holds the low byte of i * 7, so any position's expected value can be recomputed after
    // a move.
    for (size_t i = 0; i < big; ++i) block[i] = static_cast<uint8_t>(i * 7);

    // Growing by 0x100000 keeps the block in virtual memory (positive header) and must carry the
    // old contents across.
    auto* grown = static_cast<uint8_t*>(manager.Realloc(block, big + 0x100000));
    ASSERT_NE(grown, nullptr);
    EXPECT_GT(StandardMemoryManager::HeaderOf(grown), 0);
    // Checks every 4093rd byte instead of all 5 MB.
    for (size_t i = 0; i < big; i += 4093) ASSERT_EQ(grown[i], static_cast<uint8_t>(i * 7)) << i;

    // Shrinking to 100 bytes moves the block to the runtime heap (no private heap here) and copies
    // only those 100 bytes, the smaller of the two sizes.
    auto* shrunk = static_cast<uint8_t*>(manager.Realloc(grown, 100));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_LT(StandardMemoryManager::HeaderOf(shrunk), 0) << "a small block goes to the heap";
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(shrunk[i], static_cast<uint8_t>(i * 7));
    manager.Free(shrunk);
    EXPECT_EQ(manager.TotalBytes(), 0);
}

TEST(MemoryManager, HeapReallocKeepsHeaderAndTotalInStep) {
    StandardMemoryManager manager;
    auto* block = static_cast<char*>(manager.Alloc(1000));
    // "kept" needs 5 bytes, well inside the 1000 allocated.
    strcpy(block, "kept");
    block = static_cast<char*>(manager.Realloc(block, 100000));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "kept");
    // A heap block's header is minus its size. As the only live block, that size is the manager's
    // whole total.
    EXPECT_EQ(-StandardMemoryManager::HeaderOf(block), manager.TotalBytes());
    manager.Free(block);
    EXPECT_EQ(manager.TotalBytes(), 0);
}

// Kept global because the callback is a plain function; it holds the attempt numbers in the order
// the callback receives them.
std::vector<int> g_attempts;
void RecordAttempt(int attempt, size_t, void*) { g_attempts.push_back(attempt); }

TEST(MemoryManager, AFailedHeapRequestCallsTheLowMemoryCallbackThriceThenUsesVirtualMemory) {
    auto* heap = new SmallHeap;
    StandardMemoryManager manager(heap);
    g_attempts.clear();
    manager.SetLowMemoryCallback(RecordAttempt, nullptr);
    // 0x300000 is under the 0x400000 limit, so the private heap is tried first, but SmallHeap
    // cannot hold it.
    void* block = manager.Alloc(0x300000); // private heap by size, which cannot hold it
    ASSERT_NE(block, nullptr);
    // The callback sees attempts 1, 2 and 3 before the request moves to virtual memory.
    EXPECT_EQ(g_attempts, (std::vector<int>{1, 2, 3}));
    EXPECT_GT(StandardMemoryManager::HeaderOf(block), 0);
    manager.Free(block);

    g_attempts.clear();
    // The same three attempts run, but a request this small gets no virtual-memory fallback and
    // fails. Together with the next test, this puts the cut-off between 0x20000 and 0x200000.
    EXPECT_EQ(manager.Alloc(0x20000), nullptr) << "too small for the last resort";
    EXPECT_EQ(g_attempts, (std::vector<int>{1, 2, 3}));
    heap->Destroy();
}

TEST(MemoryManager, WithoutACallbackOnlyLargeFailedRequestsMoveToVirtualMemory) {
    auto* heap = new SmallHeap;
    StandardMemoryManager manager(heap);
    // With no callback set, a large request still ends in virtual memory, as its positive header
    // shows.
    void* large = manager.Alloc(0x200000);
    ASSERT_NE(large, nullptr);
    EXPECT_GT(StandardMemoryManager::HeaderOf(large), 0);
    EXPECT_EQ(manager.Alloc(0x20000), nullptr);
    EXPECT_GT(heap->exhausted, 0) << "the heap's own hook was asked first";
    manager.Free(large);
    heap->Destroy();
}

TEST(MemoryManager, AlignedBlocksAreAlignedAndFreeTheirWholeBlock) {
    StandardMemoryManager manager;
    // Powers of two up to a page.
    for (size_t alignment : {4, 16, 64, 4096}) {
        void* pointer = manager.AllocAligned(100, alignment);
        ASSERT_NE(pointer, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer) % alignment, 0u) << alignment;
        memset(pointer, 1, 100);
        // FreeAligned takes the aligned pointer and must release the whole underlying block; the
        // final total check proves it.
        manager.FreeAligned(pointer);
    }
    // 3 is not a power of two, so the request is refused.
    EXPECT_EQ(manager.AllocAligned(100, 3), nullptr) << "alignment must be a power of two";
    EXPECT_EQ(manager.TotalBytes(), 0);
}

TEST(PrivateHeap, CountsTheBytesItHandsOut) {
    auto* heap = new PrivateHeap;
    void* a = heap->Alloc(1000);
    void* b = heap->Alloc(3000);
    EXPECT_GE(heap->BytesAllocated(), 4000u);
    b = heap->Realloc(b, 10);
    heap->Free(a);
    heap->Free(b);
    EXPECT_EQ(heap->BytesAllocated(), 0u);
    heap->Destroy();
}

// ---- Bitmaps ----

struct BitmapCase {
    const char* name;
    int width, height, bits;
    int result;
    // Bytes per row once each row is padded; the surface stores it negated.
    int rowStep;        // when result is 1
    // The 32-bit value the manager keeps just before the description.
    int descriptionBytes;
};

class Bitmaps : public testing::TestWithParam<BitmapCase> {};

TEST_P(Bitmaps, CreateAsSized) {
    const BitmapCase c = GetParam();
    StandardMemoryManager manager;
    // 0 creates only memory, and 1 also creates a GDI bitmap; the check at the bitmap field tells
    // the two apart.
    for (int gdi : {0, 1}) {
        BitmapSurface surface;
        ASSERT_EQ(manager.CreateBitmap(&surface, c.width, c.height, c.bits, nullptr, 0, gdi), c.result) << c.name;
        if (!c.result) {
            EXPECT_EQ(manager.TotalBytes(), 0) << "a failed bitmap leaves nothing allocated";
            continue;
        }
        // Rows are laid out bottom-up: a negative step from the top row, which sits last. For 1
        // bit, 33 by 3, the step is 8 and the top row starts at 2 * 8 = 16.
        EXPECT_EQ(surface.rowStep, -c.rowStep);
        EXPECT_EQ(surface.topRowOffset, (c.height - 1) * c.rowStep);
        EXPECT_EQ(surface.description->bmiHeader.biSizeImage, static_cast<DWORD>(c.rowStep * c.height));
        // Reads the 32-bit word stored immediately before the description.
        EXPECT_EQ(reinterpret_cast<uint32_t*>(surface.description)[-1], static_cast<uint32_t>(c.descriptionBytes));
        // A bitmap handle of -1 marks a surface with no GDI bitmap.
        EXPECT_EQ(gdi != 0, surface.bitmap != reinterpret_cast<HBITMAP>(-1));
        memset(surface.pixels, 0x5A, c.rowStep * c.height);
        manager.FreeBitmap(&surface);
        // Freeing clears the pixels but keeps the owner.
        EXPECT_EQ(surface.owner, &manager);
        EXPECT_EQ(surface.pixels, nullptr);
        EXPECT_EQ(manager.TotalBytes(), 0);
    }
}

// Row steps round bits times width up to 4 bytes: 33 one-bit pixels (5 bytes) become 8, and 7
// pixels of 32 bits give 28. Description bytes are a 40-byte header plus the table: 2 entries give
// 48, 16 give 104, 256 give 1064, and three masks give 56. The failing cases are an 8-byte-wide...
// rather: 30000 bytes times 2147483 rows, which overflows 32 bits, and a row of 20000 * 4 = 80000
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Bitmaps,
    testing::Values(BitmapCase{"zero width", 0, 10, 8, 0, 0, 0}, BitmapCase{"zero height", 10, 0, 8, 0, 0, 0},
                    BitmapCase{"zero bits", 10, 10, 0, 0, 0, 0},
                    BitmapCase{"step times height wraps", 30000, 0x7FFFFFFF / 1000, 8, 0, 0, 0},
                    BitmapCase{"row too wide for its field", 20000, 2, 32, 0, 0, 0},
                    BitmapCase{"1 bit", 33, 3, 1, 1, 8, 48}, BitmapCase{"4 bits", 3, 2, 4, 1, 4, 104},
                    BitmapCase{"8 bits", 5, 5, 8, 1, 8, 1064}, BitmapCase{"16 bits", 3, 4, 16, 1, 8, 56},
                    BitmapCase{"24 bits", 3, 4, 24, 1, 12, 56}, BitmapCase{"32 bits", 7, 1, 32, 1, 28, 56}),
    [](const testing::TestParamInfo<BitmapCase>& info) {
        // Test names may hold only letters, digits and underscores, so spaces become '_'.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(BitmapColours, SixteenBitsWithoutMasksGetFiveSixFiveBitFields) {
    StandardMemoryManager manager;
    BitmapSurface surface;
    // A 16-bit bitmap given no masks gets BI_BITFIELDS with 5-6-5 masks in its colour area.
    ASSERT_EQ(manager.CreateBitmap(&surface, 4, 4, 16, nullptr, 0, 0), 1);
    EXPECT_EQ(surface.description->bmiHeader.biCompression, static_cast<DWORD>(BI_BITFIELDS));
    const auto* masks = static_cast<const uint32_t*>(surface.colours);
    EXPECT_EQ(masks[0], 0xF800u);
    EXPECT_EQ(masks[1], 0x7E0u);
    EXPECT_EQ(masks[2], 0x1Fu);
    manager.FreeBitmap(&surface);

    const uint32_t given[3] = {0xFF0000, 0xFF00, 0xFF};
    // With three masks given for 32 bits, the masks are copied as they are and BI_BITFIELDS is
    // set.
    ASSERT_EQ(manager.CreateBitmap(&surface, 4, 4, 32, given, 3, 0), 1);
    EXPECT_EQ(memcmp(surface.colours, given, sizeof(given)), 0);
    EXPECT_EQ(surface.description->bmiHeader.biCompression, static_cast<DWORD>(BI_BITFIELDS));
    manager.FreeBitmap(&surface);
}

TEST(BitmapColours, DefaultTablesAndAClampedCopy) {
    StandardMemoryManager manager;
    BitmapSurface surface;
    ASSERT_EQ(manager.CreateBitmap(&surface, 8, 8, 4, nullptr, 0, 0), 1);
    const auto* table = static_cast<const uint32_t*>(surface.colours);
    // The 16-entry default table: entry 1 is half red, 9 full red, 12 full blue and 15 white.
    EXPECT_EQ(table[1], 0x800000u) << "a table entry reads 0x00RRGGBB";
    EXPECT_EQ(table[9], 0xFF0000u);
    EXPECT_EQ(table[12], 0x0000FFu);
    EXPECT_EQ(table[15], 0xFFFFFFu);
    manager.FreeBitmap(&surface);

    ASSERT_EQ(manager.CreateBitmap(&surface, 8, 8, 8, nullptr, 0, 0), 1);
    table = static_cast<const uint32_t*>(surface.colours);
    // The 256-entry default runs from black at 0 through mid-grey at 128 to white at 255.
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[128], 0x808080u);
    EXPECT_EQ(table[255], 0xFFFFFFu);
    manager.FreeBitmap(&surface);

    // More entries than a 1-bit table holds: only two are copied, the pixels stay intact.
    std::vector<uint32_t> many(256, 0x123456);
    // 256 entries are offered, but a 1-bit table takes only two.
    ASSERT_EQ(manager.CreateBitmap(&surface, 8, 8, 1, many.data(), 256, 0), 1);
    table = static_cast<const uint32_t*>(surface.colours);
    EXPECT_EQ(table[0], 0x123456u);
    EXPECT_EQ(table[1], 0x123456u);
    // The pixels begin directly after the two table entries, so the extra 254 entries cannot have
    // been written over them.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(table + 2)), surface.pixels);
    manager.FreeBitmap(&surface);
}

} // namespace
