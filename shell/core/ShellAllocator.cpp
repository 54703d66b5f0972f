// Every library of the suite links the same C runtime DLL, so blocks from this allocator can be freed
// by any of them.
#include "ShellAllocator.h"

#include <stdlib.h>

namespace shell {
namespace {

class CrtAllocator final : public ShellAllocator {
public:
    void* Alloc(size_t bytes) override { return malloc(bytes); }
    void* Realloc(void* block, size_t bytes) override { return realloc(block, bytes); }
    void Free(void* block) override { free(block); }
};

CrtAllocator g_allocator;

} // namespace

ShellAllocator* TheAllocator() { return &g_allocator; }

} // namespace shell
