// Replacing the global operator new is the one way to reach every allocation without changing
// the code under test. One thread at a time, as the tests are.
#include "AllocationHook.h"

#include <new>
#include <stdlib.h>

namespace ziptest {
namespace {

int64_t g_countdown = -1;
bool g_failed = false;
size_t g_countMinimum = 0;
int64_t g_counted = 0;

} // namespace

void FailAllocation(int64_t index) {
    g_countdown = index;
    g_failed = false;
}

bool AllocationFailed() {
    g_countdown = -1;
    return g_failed;
}

void CountAllocations(size_t minimum) {
    g_countMinimum = minimum;
    g_counted = 0;
}

int64_t CountedAllocations() {
    return g_counted;
}

} // namespace ziptest

void* operator new(size_t size) {
    using namespace ziptest;
    if (g_countdown >= 0 && g_countdown-- == 0) {
        g_failed = true;
        throw std::bad_alloc();
    }
    if (g_countMinimum && size >= g_countMinimum) ++g_counted;
    void* memory = malloc(size ? size : 1);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void operator delete(void* memory) noexcept {
    free(memory);
}

void operator delete(void* memory, size_t) noexcept {
    free(memory);
}
