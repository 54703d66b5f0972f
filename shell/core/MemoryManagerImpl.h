// The memory manager: blocks from virtual memory, a private heap or the C runtime heap, each with a
// header word that tells where it came from, and bitmap surfaces built on those blocks.
#pragma once

#include "vshell/Memory.h"

#include <atomic>

class PrivateHeap;

namespace shell {

class StandardMemoryManager final : public MemoryManager {
public:
    // Above this many bytes a request goes to virtual memory.
    static constexpr size_t kVirtualThreshold = 0x400000;
    // The threshold of the last attempt after the low-memory callback gave up.
    static constexpr size_t kLastResortThreshold = 0x1FFFFF;

    explicit StandardMemoryManager(PrivateHeap* heap = nullptr) : m_heap(heap) {}

    int CreateBitmap(BitmapSurface* surface, int width, int height, int bits, const void* colours, int colourKind,
                     int makeGdiBitmap) override;
    int FreeBitmap(BitmapSurface* surface) override;
    void* Alloc(size_t bytes) override;
    void* Realloc(void* block, size_t bytes) override;
    void Free(void* block) override;
    void* AllocAligned(size_t bytes, size_t alignment) override;
    void FreeAligned(void* pointer) override;
    void SetLowMemoryCallback(LowMemoryCallback callback, void* userData) override;
    void Destroy() override;
    PrivateHeap* GetPrivateHeap() override { return m_heap; }

    // Bytes handed out from virtual memory and the C runtime heap (and by GDI bitmaps).
    int64_t TotalBytes() const { return m_total; }
    // Where a block came from: >0 virtual memory (its size), 0 private heap, <0 C runtime (-size).
    static int32_t HeaderOf(const void* block);

private:
    enum class Method { Virtual, PrivateHeap, Runtime };
    Method Choose(size_t bytes, size_t threshold) const;
    void* Take(Method method, size_t total);
    void* Finish(void* base, Method method, size_t total);
    void* ResizeInHeap(void* block, size_t bytes);

    // Counted from the list view's loader thread and the window thread at once.
    std::atomic<int64_t> m_total{0};
    LowMemoryCallback m_callback = nullptr;
    void* m_userData = nullptr;
    PrivateHeap* m_heap;
};

} // namespace shell
