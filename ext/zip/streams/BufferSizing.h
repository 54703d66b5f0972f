// Buffer sizes of entry streams and commits: small when the device is short of memory.
#pragma once

#include <memory>
#include <stdint.h>

namespace zip {

constexpr uint32_t kSmallStreamBuffer = 11264;
constexpr uint32_t kLargeStreamBuffer = 45056;
constexpr uint32_t kMaxStreamBuffer = 64000;
constexpr uint64_t kLowMemoryThreshold = 194561;

constexpr uint32_t kSmallCopyBuffer = 16384;
constexpr uint32_t kLargeCopyBuffer = 262144;

uint32_t StreamBufferSize(uint64_t freePhysical);
// The buffer that copies unchanged entries at a commit.
uint32_t CopyBufferSize(uint64_t freePhysical);
uint64_t FreePhysicalMemory();

// Allocates the buffer for the memory free now; when that fails on a device short of memory,
// what is free minus 10 bytes. Null when nothing can be had.
std::unique_ptr<uint8_t[]> AllocateStreamBuffer(uint32_t* size);

} // namespace zip
