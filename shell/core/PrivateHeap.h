// A private heap (the list view's image cache, the transfer engine's run) with a hook that lets its
// owner free memory and retry when the heap is exhausted. Safe to use from several threads (the list
// view's loader makes thumbnails in it while the window thread frees them).
#pragma once

#include "vshell/Types.h"

class PrivateHeap {
public:
    PrivateHeap() = default;
    PrivateHeap(const PrivateHeap&) = delete;
    PrivateHeap& operator=(const PrivateHeap&) = delete;

    // Slot 0: called once when an allocation fails; non-zero asks for one retry.
    virtual int OnExhausted(HANDLE heap, size_t bytes, int attempt);
    // Slot 1: frees the heap it owns and the object (made with new).
    virtual void Destroy();

    // Creates the heap with these sizes (0 maximum = growable); otherwise the first allocation
    // creates it with 0x40000 bytes and no maximum.
    bool Create(size_t initialBytes, size_t maximumBytes);
    void* Alloc(size_t bytes);
    // With inPlace the block is never moved (null when it cannot grow where it is).
    void* Realloc(void* block, size_t bytes, bool inPlace = false);
    void Free(void* block);
    size_t BytesAllocated() const { return static_cast<size_t>(InterlockedCompareExchange64(const_cast<volatile LONG64*>(&m_bytes), 0, 0)); }
    HANDLE Handle() const { return m_heap; }

protected:
    virtual ~PrivateHeap();

private:
    bool EnsureHeap();
    size_t SizeOf(void* block) const;

    void AddBytes(int64_t delta) { InterlockedExchangeAdd64(&m_bytes, delta); }

    HANDLE volatile m_heap = nullptr;
    BOOL m_ownsHeap = FALSE;
    volatile LONG64 m_bytes = 0;
};
