// Pool-backed item array.
#include "PidlArray.h"
#include "PrivateHeap.h"

#include <utility>
#include <new>
#include <stdlib.h>
#include <string.h>

namespace shell {
namespace {

constexpr int32_t kGrowItems = 50;
constexpr int32_t kGrowBlocks = 20;
constexpr uint32_t kAlignment = alignof(void*) > 8 ? alignof(void*) : 8;
constexpr uint32_t kNameBuffer = 260;

} // namespace

PidlArray::PidlArray(uint32_t blockSize, PrivateHeap* heap) {
    m_vector = PidlVector{heap, 0, 0, kGrowItems, nullptr};
    m_pool = Pool{heap, blockSize ? blockSize : kDefaultPoolBlock, nullptr, 0, 0, nullptr, 0, 0};
}

PidlArray::~PidlArray() { Clear(); }

void* PidlArray::HeapAlloc(size_t bytes) { return m_pool.heap ? m_pool.heap->Alloc(bytes) : malloc(bytes); }

void* PidlArray::HeapRealloc(void* block, size_t bytes) {
    return m_pool.heap ? m_pool.heap->Realloc(block, bytes) : realloc(block, bytes);
}

void PidlArray::HeapFree(void* block) {
    if (m_pool.heap)
        m_pool.heap->Free(block);
    else
        free(block);
}

LONG PidlArray::AddRef() { return InterlockedIncrement(&m_references); }

LONG PidlArray::Release() {
    LONG left = InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return left;
}

void* PidlArray::PoolAlloc(uint32_t bytes) {
    if (bytes == 0 || bytes > 0x7FFFFFFF - kAlignment) return nullptr;
    const uint32_t rounded = (bytes + kAlignment - 1) & ~(kAlignment - 1);
    if (!m_pool.current || rounded > m_pool.available) {
        if (m_pool.blockCount == m_pool.blockCapacity) {
            const int32_t capacity = m_pool.blockCapacity + kGrowBlocks;
            auto* blocks = static_cast<void**>(HeapRealloc(m_pool.blocks, capacity * sizeof(void*)));
            if (!blocks) return nullptr;
            m_pool.blocks = blocks;
            m_pool.blockCapacity = capacity;
        }
        const uint32_t blockBytes = rounded > m_pool.blockSize ? rounded : m_pool.blockSize;
        char* block = static_cast<char*>(HeapAlloc(blockBytes));
        if (!block) return nullptr;
        m_pool.blocks[m_pool.blockCount++] = block;
        m_pool.current = block;
        m_pool.used = 0;
        m_pool.available = blockBytes;
    }
    char* memory = m_pool.current + m_pool.used;
    m_pool.used += rounded;
    m_pool.available -= rounded;
    return memory;
}

bool PidlArray::Append(PIDL item) {
    if (m_vector.count == m_vector.capacity) {
        if (m_vector.capacity > 0x7FFFFFFF / 2 / static_cast<int32_t>(sizeof(PIDL))) return false;
        // At least the growth step; half the size again for large folders, so that listing one of
        // 100,000 entries does not copy the vector two thousand times.
        const int32_t step = m_vector.capacity / 2 > m_vector.growBy ? m_vector.capacity / 2 : m_vector.growBy;
        const int32_t capacity = m_vector.capacity + step;
        auto* items = static_cast<PIDL*>(HeapRealloc(m_vector.items, capacity * sizeof(PIDL)));
        if (!items) return false;
        memset(items + m_vector.capacity, 0, (capacity - m_vector.capacity) * sizeof(PIDL));
        m_vector.items = items;
        m_vector.capacity = capacity;
    }
    m_vector.items[m_vector.count++] = item;
    return true;
}

void* PidlArray::AllocItem(uint32_t bytes) {
    void* memory = PoolAlloc(bytes);
    if (!memory) return nullptr;
    // An item the vector cannot take is of no use to the caller: it would never be enumerated or
    // freed. Its memory stays in the pool until Clear.
    return Append(static_cast<PIDL>(memory)) ? memory : nullptr;
}

PIDL PidlArray::RenameItem(int index, const wchar_t* name) {
    if (index < 0 || index >= m_vector.count || !name) return nullptr;
    PIDL item = m_vector.items[index];
    if (!item || !item->handler) return nullptr;
    const wchar_t* oldName = item->handler->GetDisplayName(item, 7, nullptr, 0);
    if (!oldName) return nullptr;
    const size_t oldLength = wcslen(oldName), newLength = wcslen(name);
    if (newLength > oldLength) {
        const size_t bytes = item->cb + 2 * (newLength - oldLength);
        if (bytes > 0xFFFF) return nullptr;
        auto* larger = static_cast<PIDL>(PoolAlloc(static_cast<uint32_t>(bytes)));
        if (!larger) return nullptr;
        memcpy(larger, item, item->cb);
        larger->cb = static_cast<uint16_t>(bytes);
        m_vector.items[index] = larger; // the old record stays in the pool until Clear
        item = larger;
    }
    PIDL renamed = nullptr;
    if (item->handler->SetItemName(item, name, kRenameInPool, &renamed) < 0 || !renamed) return nullptr;
    m_vector.items[index] = renamed;
    return renamed;
}

void PidlArray::Clear() {
    for (int32_t i = 0; i < m_pool.blockCount; ++i) HeapFree(m_pool.blocks[i]);
    if (m_pool.blocks) HeapFree(m_pool.blocks);
    if (m_vector.items) HeapFree(m_vector.items);
    m_pool.blocks = nullptr;
    m_pool.blockCount = m_pool.blockCapacity = 0;
    m_pool.current = nullptr;
    m_pool.used = m_pool.available = 0;
    m_vector.items = nullptr;
    m_vector.count = m_vector.capacity = 0;
}

int PidlArray::Find(const wchar_t* name, uint32_t kind, int start) {
    if (!name) return -1;
    wchar_t buffer[kNameBuffer];
    for (int i = start < 0 ? 0 : start; i < m_vector.count; ++i) {
        PIDL item = m_vector.items[i];
        if (!item || !item->handler) continue;
        const wchar_t* text = item->handler->GetDisplayName(item, kind, nullptr, 0);
        if (!text) text = item->handler->GetDisplayName(item, kind, buffer, kNameBuffer);
        if (text && _wcsicmp(text, name) == 0) return i;
    }
    return -1;
}

// A namespace's comparison may be inconsistent (a < b and b < a, or a result that changes between
// calls). The library's sorts assume a strict weak order and may then walk off either end of the range,
// so the items are sorted here with bounds checked on every step: guarded insertion sort of short runs,
// then merging runs through a scratch vector. Without scratch memory the insertion sort does it all.
template <typename Less>
void PidlArray::StableSort(Less less) {
    PIDL* items = m_vector.items;
    const int32_t count = m_vector.count;
    if (count < 2) return;
    constexpr int32_t kRun = 16;
    auto insertionSort = [&less](PIDL* first, int32_t n) {
        for (int32_t i = 1; i < n; ++i) {
            PIDL item = first[i];
            int32_t j = i;
            for (; j > 0 && less(item, first[j - 1]); --j) first[j] = first[j - 1];
            first[j] = item;
        }
    };
    auto* scratch = count > kRun ? static_cast<PIDL*>(HeapAlloc(count * sizeof(PIDL))) : nullptr;
    if (!scratch) {
        insertionSort(items, count);
        return;
    }
    for (int32_t start = 0; start < count; start += kRun)
        insertionSort(items + start, count - start < kRun ? count - start : kRun);
    PIDL* from = items;
    PIDL* to = scratch;
    for (int32_t width = kRun; width < count; width *= 2) {
        for (int32_t left = 0; left < count; left += 2 * width) {
            const int32_t middle = left + width < count ? left + width : count;
            const int32_t right = middle + width < count ? middle + width : count;
            int32_t a = left, b = middle, out = left;
            while (a < middle && b < right) to[out++] = less(from[b], from[a]) ? from[b++] : from[a++];
            while (a < middle) to[out++] = from[a++];
            while (b < right) to[out++] = from[b++];
        }
        std::swap(from, to);
    }
    if (from != items) memcpy(items, from, count * sizeof(PIDL));
    HeapFree(scratch);
}

void PidlArray::Sort(PidlCompare compare) {
    if (!compare) return;
    StableSort([compare](PIDL a, PIDL b) { return compare(a, b) < 0; });
}

void PidlArray::SortByColumn(uint32_t key, int direction) {
    StableSort([key, direction](PIDL a, PIDL b) { return a->handler->CompareItems(key, a, b) * direction < 0; });
}

} // namespace shell
