// Expansion of a selection into the engine's work list.
//
// Children are appended wherever the pool puts them and the vector is put in order once at the end,
// which gives the same order as moving each subfolder behind the list before expanding it, without
// moving entries once per folder.
#include "CountItems.h"

#include <string.h>
#include <vector>

namespace shell {
namespace {

struct Node {
    PIDL item;
    std::vector<PIDL> files;       // children that are not folders, in order
    std::vector<size_t> subfolders; // indexes of child folder nodes, in order
};

class Counter {
public:
    Counter(DynPidlArray* array, FolderExpander& expander) : m_array(array), m_expander(expander) {}

    // Appends the children of node `index` and records them; a failure to list the folder fails it.
    HRESULT Expand(size_t index) {
        PidlVector* vector = VectorOf(m_array);
        const int32_t before = vector->count;
        HRESULT result = m_expander.AppendChildren(m_nodes[index].item, m_array);
        if (result < 0) return result;
        for (int32_t i = before; i < vector->count; ++i) {
            PIDL child = vector->items[i];
            if (IsFolderItem(child)) {
                m_nodes[index].subfolders.push_back(m_nodes.size());
                m_nodes.push_back(Node{child, {}, {}});
            } else {
                m_nodes[index].files.push_back(child);
                ++m_files;
                m_bytes += m_expander.SizeOf(child);
            }
        }
        return 0;
    }

    HRESULT ExpandTree(size_t index) {
        HRESULT result = Expand(index);
        if (result < 0) return result;
        // Copy: expanding appends nodes and may move the vector of nodes.
        const std::vector<size_t> subfolders = m_nodes[index].subfolders;
        for (size_t child : subfolders) {
            result = ExpandTree(child);
            if (result < 0) return result;
        }
        return 0;
    }

    void EmitTree(size_t index, std::vector<PIDL>& order) const {
        order.push_back(m_nodes[index].item);
        for (PIDL file : m_nodes[index].files) order.push_back(file);
        for (size_t child : m_nodes[index].subfolders) EmitTree(child, order);
    }

    std::vector<Node> m_nodes;
    uint32_t m_files = 0;
    uint64_t m_bytes = 0;

private:
    DynPidlArray* m_array;
    FolderExpander& m_expander;
};

} // namespace

HRESULT CountItemsInOrder(DynPidlArray* array, uint32_t count, const PIDL* items, bool recursive,
                          FolderExpander& expander, uint32_t* fileCount, uint64_t* bytes) {
    if (!array || (!items && count)) return E_FAIL;
    Counter counter(array, expander);
    std::vector<size_t> selected;
    std::vector<PIDL> topLevel; // the vector as the top level leaves it
    try {
        for (uint32_t i = 0; i < count; ++i) {
            PIDL item = items[i];
            auto* copy = static_cast<PIDL>(array->AllocItem(item->cb));
            if (!copy) return E_OUTOFMEMORY;
            memcpy(copy, item, item->cb);
            if (!IsFolderItem(copy)) {
                ++counter.m_files;
                if (NamespaceOf(copy) == kKindFileSystem) counter.m_bytes += expander.SizeOf(copy);
                continue;
            }
            selected.push_back(counter.m_nodes.size());
            counter.m_nodes.push_back(Node{copy, {}, {}});
            HRESULT result = counter.Expand(selected.back());
            if (result < 0) return result;
        }
        if (recursive) {
            PidlVector* vector = VectorOf(array);
            topLevel.assign(vector->items, vector->items + vector->count);
            std::vector<PIDL> moved; // subfolders of the selection, in the order found
            for (size_t index : selected)
                for (size_t child : std::vector<size_t>(counter.m_nodes[index].subfolders)) {
                    moved.push_back(counter.m_nodes[child].item);
                    HRESULT result = counter.ExpandTree(child);
                    if (result < 0) return result;
                }
            // The top level keeps its order without the moved subfolders; each moved subfolder
            // follows with its tree.
            std::vector<PIDL> order;
            order.reserve(VectorOf(array)->count);
            size_t next = 0;
            for (PIDL item : topLevel) {
                if (next < moved.size() && item == moved[next]) {
                    ++next;
                    continue;
                }
                order.push_back(item);
            }
            for (size_t index : selected)
                for (size_t child : counter.m_nodes[index].subfolders) counter.EmitTree(child, order);
            vector = VectorOf(array);
            if (order.size() != static_cast<size_t>(vector->count)) return E_FAIL;
            memcpy(vector->items, order.data(), order.size() * sizeof(PIDL));
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (fileCount) *fileCount = counter.m_files;
    if (bytes) *bytes = counter.m_bytes;
    return 0;
}

} // namespace shell
