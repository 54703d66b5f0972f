// Sizes follow the free physical memory at the time a stream is opened.
#include "streams/BufferSizing.h"

#include <atomic>
#include <new>
#include <windows.h>

namespace zip {

uint32_t StreamBufferSize(uint64_t freePhysical) {
    const uint32_t size = freePhysical < kLowMemoryThreshold ? kSmallStreamBuffer : kLargeStreamBuffer;
    return size < kMaxStreamBuffer ? size : kMaxStreamBuffer;
}

uint32_t CopyBufferSize(uint64_t freePhysical) {
    return freePhysical < kLowMemoryThreshold ? kSmallCopyBuffer : kLargeCopyBuffer;
}

uint64_t FreePhysicalMemory() {
    // Asked for every entry opened, and the system's answer is slow to come (Wine reads it from
    // the kernel's text each time): one answer serves for a second. A race between two threads
    // only asks twice.
    constexpr DWORD kFreshMs = 1000;
    static std::atomic<uint64_t> cached{0};
    static std::atomic<DWORD> askedAt{0};
    const DWORD now = GetTickCount();
    const uint64_t known = cached.load(std::memory_order_relaxed);
    if (known != 0 && now - askedAt.load(std::memory_order_relaxed) < kFreshMs) return known;
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof(memory);
    const uint64_t free = GlobalMemoryStatusEx(&memory) ? memory.ullAvailPhys : 0;
    cached.store(free, std::memory_order_relaxed);
    askedAt.store(now, std::memory_order_relaxed);
    return free;
}

std::unique_ptr<uint8_t[]> AllocateStreamBuffer(uint32_t* size) {
    const uint64_t freePhysical = FreePhysicalMemory();
    *size = StreamBufferSize(freePhysical);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[*size]);
    if (!buffer && freePhysical > 10 + 512 && freePhysical - 10 < *size) {
        *size = static_cast<uint32_t>(freePhysical - 10);
        buffer.reset(new (std::nothrow) uint8_t[*size]);
    }
    return buffer;
}

} // namespace zip
