// Private heap with a retry hook; the byte count follows the block sizes the heap reports.
#include "PrivateHeap.h"

namespace {
constexpr size_t kDefaultInitialBytes = 0x40000;
}

// The default declines the retry, so a failed allocation returns null at once; an override can
// free memory and return non-zero to get one more attempt.
int PrivateHeap::OnExhausted(HANDLE, size_t, int) { return 0; }

void PrivateHeap::Destroy() { delete this; }

PrivateHeap::~PrivateHeap() {
    if (m_heap && m_ownsHeap) HeapDestroy(m_heap);
}

bool PrivateHeap::Create(size_t initialBytes, size_t maximumBytes) {
    // An existing heap is kept whatever sizes are passed here, and the call still succeeds.
    if (m_heap) return true;
    HANDLE made = HeapCreate(0, initialBytes, maximumBytes);
    if (!made) return false;
    // Two threads may get here at once: the first heap stored wins, the other is given back.
    if (InterlockedCompareExchangePointer(const_cast<PVOID volatile*>(&m_heap), made, nullptr) != nullptr) {
        HeapDestroy(made);
        return true;
    }
    // Only the thread whose heap was stored sets m_ownsHeap, so the destructor destroys exactly
    // that heap.
    m_ownsHeap = TRUE;
    return true;
}

bool PrivateHeap::EnsureHeap() { return m_heap || Create(kDefaultInitialBytes, 0); }

size_t PrivateHeap::SizeOf(void* block) const {
    SIZE_T size = HeapSize(m_heap, 0, block);
    // HeapSize reports (SIZE_T)-1 on failure; counting that as 0 keeps m_bytes from jumping by a
    // huge amount.
    return size == static_cast<SIZE_T>(-1) ? 0 : size;
}

void* PrivateHeap::Alloc(size_t bytes) {
    if (!EnsureHeap()) return nullptr;
    void* block = HeapAlloc(m_heap, 0, bytes);
    if (!block && OnExhausted(m_heap, bytes, 1)) block = HeapAlloc(m_heap, 0, bytes);
    // The count grows by the size the heap reports, which may exceed `bytes`; Free subtracts the
    // same reported size, so the two balance.
    if (block) AddBytes(static_cast<int64_t>(SizeOf(block)));
    return block;
}

void* PrivateHeap::Realloc(void* block, size_t bytes, bool inPlace) {
    // A null block cannot grow in place, so inPlace gives null; otherwise the call is a plain
    // Alloc.
    if (!block) return inPlace ? nullptr : Alloc(bytes);
    if (!m_heap) return nullptr;
    size_t before = SizeOf(block);
    DWORD flags = inPlace ? HEAP_REALLOC_IN_PLACE_ONLY : 0;
    void* moved = HeapReAlloc(m_heap, flags, block, bytes);
    if (!moved && OnExhausted(m_heap, bytes, 1)) moved = HeapReAlloc(m_heap, flags, block, bytes);
    // Only the difference is added: a block reported as 64 bytes that becomes 128 adds 64. A
    // failed realloc leaves both the count and the old block as they were.
    if (moved) AddBytes(static_cast<int64_t>(SizeOf(moved)) - static_cast<int64_t>(before));
    return moved;
}

void PrivateHeap::Free(void* block) {
    if (!block || !m_heap) return;
    // The size is read first because the block cannot be queried once it is freed.
    AddBytes(-static_cast<int64_t>(SizeOf(block)));
    HeapFree(m_heap, 0, block);
}
