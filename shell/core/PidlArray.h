// The DynPidlArray of the shell library: a vector of item pointers and a pool of blocks the items
// live in, both from an optional private heap or the C runtime heap.
#pragma once

#include "vshell/Folder.h"
#include "vshell/PidlArray.h"

namespace shell {

class PidlArray final : public DynPidlArray {
public:
    PidlArray(uint32_t blockSize, PrivateHeap* heap);

    LONG AddRef() override;
    LONG Release() override;
    void* AllocItem(uint32_t bytes) override;
    PIDL RenameItem(int index, const wchar_t* name) override;
    void Clear() override;
    int Find(const wchar_t* name, uint32_t kind, int start) override;
    void Sort(PidlCompare compare) override;
    void SortByColumn(uint32_t key, int direction) override;

    int Count() const { return m_vector.count; }
    PIDL At(int index) const { return m_vector.items[index]; }
    // Pool memory that is not appended to the vector (null when the pool cannot grow).
    void* PoolAlloc(uint32_t bytes);

private:
    ~PidlArray();
    void* HeapAlloc(size_t bytes);
    void* HeapRealloc(void* block, size_t bytes);
    void HeapFree(void* block);
    bool Append(PIDL item);
    template <typename Less> void StableSort(Less less);

    // The vector must stay the first member: code outside the library reads it (VectorOf).
    PidlVector m_vector;
    volatile LONG m_references = 1;
    struct Pool {
        PrivateHeap* heap;
        uint32_t blockSize;
        void** blocks;
        int32_t blockCount;
        int32_t blockCapacity;
        char* current;
        uint32_t used;
        uint32_t available;
    } m_pool;
};

} // namespace shell
