// Sizes follow the free physical memory at the time a stream is opened.
#include "streams/BufferSizing.h"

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
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof(memory);
    return GlobalMemoryStatusEx(&memory) ? memory.ullAvailPhys : 0;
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
