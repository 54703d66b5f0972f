// The test program's own operator new, with a switch that makes one chosen allocation fail (as a
// device short of memory would) and a counter of large allocations. Everything allocated with
// new goes through it, the nothrow forms included; zlib's malloc does not.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace ziptest {

// The `index`-th allocation from now (0 the next one) throws std::bad_alloc; later ones succeed.
void FailAllocation(int64_t index);
// Whether the chosen allocation was reached (and failed); disarms the switch.
bool AllocationFailed();

// Counts allocations of at least `minimum` bytes from now on; 0 stops counting.
void CountAllocations(size_t minimum);
int64_t CountedAllocations();

} // namespace ziptest
