// DynPidlArray: the reference-counted, pool-backed item array every enumeration fills.
//
// Items made with AllocItem belong to the array: they are never freed or resized alone and die with
// Clear or the last Release. Only the reference count changes atomically; Sort and SortByColumn must
// not run on two threads at once.
#pragma once

#include "vshell/Items.h"

typedef int (*PidlCompare)(PIDL a, PIDL b);

struct DynPidlArray {
    virtual LONG AddRef() = 0;
    virtual LONG Release() = 0; // at zero the items, the pool and the object are freed
    // Uninitialised pool memory already appended to the vector; null when either cannot grow.
    virtual void* AllocItem(uint32_t bytes) = 0;
    // Renames the item at `index` in place or in a larger pool record; the (possibly moved) item, or
    // null when it has no name or no larger record could be had (the vector is then unchanged).
    virtual PIDL RenameItem(int index, const wchar_t* name) = 0;
    virtual void Clear() = 0;
    // First index >= start whose display name of `kind` equals `name` (case-insensitive), or -1.
    virtual int Find(const wchar_t* name, uint32_t kind, int start) = 0;
    virtual void Sort(PidlCompare compare) = 0;
    // Each item's handler CompareItems(key, a, b) times `direction` (+1 or -1).
    virtual void SortByColumn(uint32_t key, int direction) = 0;
};

// The item vector an array made by VShellCreateDynPidlArray keeps right after its table pointer.
// Code may read count and items directly; everything else goes through the operations above.
struct PidlVector {
    PrivateHeap* heap;
    int32_t count;
    int32_t capacity;
    int32_t growBy;
    PIDL* items;
};

inline PidlVector* VectorOf(DynPidlArray* array) {
    return reinterpret_cast<PidlVector*>(reinterpret_cast<char*>(array) + sizeof(void*));
}

constexpr uint32_t kDefaultPoolBlock = 16384;
