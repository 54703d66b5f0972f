// Block allocation of the memory manager.
//
// Every block is preceded by a header slot whose last 32 bits hold the header word. On 64-bit Windows
// the slot is 16 bytes so that blocks keep the heap's alignment; the 32-bit layout has 4 bytes.
#include "MemoryManagerImpl.h"
#include "PrivateHeap.h"

#include <stdlib.h>
#include <string.h>

namespace shell {
namespace {

// Sixteen bytes keep the block 16-aligned on 64-bit, assuming the heap returns 16-aligned bases.
// In either layout the header word sits in the slot's last 4 bytes.
constexpr size_t kHeaderBytes = sizeof(void*) == 8 ? 16 : 4;
// The header word is 32-bit: a block and its header must stay below 2 GB.
constexpr size_t kMaxRequest = 0x7FFFFFFF - kHeaderBytes;

// The header word is the 4 bytes just before the block, the end of the header slot.
int32_t& HeaderWord(void* block) { return *reinterpret_cast<int32_t*>(static_cast<char*>(block) - 4); }
char* BaseOf(void* block) { return static_cast<char*>(block) - kHeaderBytes; }

} // namespace

int32_t StandardMemoryManager::HeaderOf(const void* block) {
    return HeaderWord(const_cast<void*>(block));
}

// The threshold is exclusive. Exactly 0x400000 bytes stays on a heap, and 0x400001 goes to virtual
// memory.
StandardMemoryManager::Method StandardMemoryManager::Choose(size_t bytes, size_t threshold) const {
    if (bytes > threshold) return Method::Virtual;
    return m_heap ? Method::PrivateHeap : Method::Runtime;
}

void* StandardMemoryManager::Take(Method method, size_t total) {
    switch (method) {
    case Method::Virtual: {
        // Reserve and commit are separate calls. A failed commit releases the reservation so no
        // address space is left behind.
        void* reserved = VirtualAlloc(nullptr, total, MEM_RESERVE, PAGE_READWRITE);
        if (!reserved) return nullptr;
        void* committed = VirtualAlloc(reserved, total, MEM_COMMIT, PAGE_READWRITE);
        if (!committed) VirtualFree(reserved, 0, MEM_RELEASE);
        return committed;
    }
    case Method::PrivateHeap:
        return m_heap->Alloc(total);
    case Method::Runtime:
        return malloc(total);
    }
    return nullptr;
}

// Example on 64-bit: 100 bytes from malloc give total 116 and header -116. Private-heap blocks get
// header 0 and are not added to m_total.
void* StandardMemoryManager::Finish(void* base, Method method, size_t total) {
    void* block = static_cast<char*>(base) + kHeaderBytes;
    int32_t header = 0;
    if (method == Method::Virtual) header = static_cast<int32_t>(total);
    if (method == Method::Runtime) header = -static_cast<int32_t>(total);
    HeaderWord(block) = header;
    if (method != Method::PrivateHeap) m_total += static_cast<int64_t>(total);
    return block;
}

// With a callback, the first Take is followed by up to three more, each after calling the callback
// with attempt 1 to 3. A last try then uses the 0x1FFFFF threshold, which for a small request is
// the same method again. Without a callback, only a heap request above 0x1FFFFF gets one more try
// in virtual memory.
void* StandardMemoryManager::Alloc(size_t bytes) {
    // Capping the request keeps total at most 0x7FFFFFFF, so a virtual block's size fits the
    // positive range of the 32-bit header.
    if (bytes > kMaxRequest) return nullptr;
    const size_t total = bytes + kHeaderBytes;
    Method method = Choose(bytes, kVirtualThreshold);
    void* base = Take(method, total);
    if (!base && m_callback) {
        for (int attempt = 1; attempt <= 3 && !base; ++attempt) {
            m_callback(attempt, bytes, m_userData);
            base = Take(method, total);
        }
        if (!base) {
            method = Choose(bytes, kLastResortThreshold);
            base = Take(method, total);
        }
    } else if (!base && method != Method::Virtual && bytes > kLastResortThreshold) {
        method = Method::Virtual;
        base = Take(method, total);
    }
    return base ? Finish(base, method, total) : nullptr;
}

// There are four tries at most: attempt 0, then one after each callback call 1 to 3. For a C
// runtime block, m_total moves by new total minus old. Example: old header -116, new total 216, so
// m_total rises by 100 and the header becomes -216.
void* StandardMemoryManager::ResizeInHeap(void* block, size_t bytes) {
    const int32_t header = HeaderWord(block);
    const size_t total = bytes + kHeaderBytes;
    for (int attempt = 0;; ++attempt) {
        void* base = header == 0 ? m_heap->Realloc(BaseOf(block), total) : realloc(BaseOf(block), total);
        if (base) {
            void* moved = static_cast<char*>(base) + kHeaderBytes;
            if (header != 0) {
                m_total += static_cast<int64_t>(total) + header; // header is minus the old size
                HeaderWord(moved) = -static_cast<int32_t>(total);
            }
            return moved;
        }
        if (!m_callback || attempt == 3) return nullptr;
        m_callback(attempt + 1, bytes, m_userData);
    }
}

void* StandardMemoryManager::Realloc(void* block, size_t bytes) {
    if (!block) return Alloc(bytes);
    if (bytes > kMaxRequest) return nullptr;
    const int32_t header = HeaderWord(block);
    // A virtual block is not resized in place. A new block, possibly from another source, takes
    // the smaller of the two sizes, and the old block is freed only after the copy succeeds.
    if (header > 0) {
        void* moved = Alloc(bytes);
        if (!moved) return nullptr;
        const size_t oldBytes = static_cast<size_t>(header) - kHeaderBytes;
        memcpy(moved, block, oldBytes < bytes ? oldBytes : bytes);
        Free(block);
        return moved;
    }
    // A private-heap block with no heap attached cannot be resized. Null is returned and the block
    // stays as it was.
    if (header == 0 && !m_heap) return nullptr;
    return ResizeInHeap(block, bytes);
}

void StandardMemoryManager::Free(void* block) {
    if (!block) return;
    const int32_t header = HeaderWord(block);
    // Each branch undoes what Finish counted: it subtracts a virtual size, or adds the negative
    // runtime header. Header 0 adds nothing.
    if (header > 0) {
        VirtualFree(BaseOf(block), 0, MEM_RELEASE);
        m_total -= header;
    } else if (header == 0) {
        // With no heap attached, a private-heap block is left alone.
        if (m_heap) m_heap->Free(BaseOf(block));
    } else {
        m_total += header;
        free(BaseOf(block));
    }
}

void* StandardMemoryManager::AllocAligned(size_t bytes, size_t alignment) {
    // The word before the result holds the block's address; alignment is a power of two.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    // This keeps bytes plus alignment plus a pointer within the Alloc limit.
    if (bytes > kMaxRequest - alignment - sizeof(void*)) return nullptr;
    char* block = static_cast<char*>(Alloc(bytes + alignment + sizeof(void*)));
    if (!block) return nullptr;
    // Example on 64-bit with alignment 16 and block 0x1010: 0x1010 + 8 + 15 = 0x1027, masked to
    // 0x1020, and 0x1018 stores 0x1010. The extra alignment + 8 bytes keep result + bytes inside
    // the block.
    uintptr_t result = (reinterpret_cast<uintptr_t>(block) + sizeof(void*) + alignment - 1) & ~(alignment - 1);
    reinterpret_cast<void**>(result)[-1] = block;
    return reinterpret_cast<void*>(result);
}

void StandardMemoryManager::FreeAligned(void* pointer) {
    // The stored address is the one Alloc returned, so Free finds its header.
    if (pointer) Free(static_cast<void**>(pointer)[-1]);
}

void StandardMemoryManager::SetLowMemoryCallback(LowMemoryCallback callback, void* userData) {
    m_callback = callback;
    m_userData = userData;
}

// The manager must have been created with new, since Destroy deletes it.
void StandardMemoryManager::Destroy() { delete this; }

} // namespace shell
