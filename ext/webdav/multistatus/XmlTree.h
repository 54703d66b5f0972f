// The element tree that multistatus answers are read into: expat parses the whole answer with
// namespace processing ('/' between the namespace and the local name) and the tree keeps, per element,
// its namespace, local name and concatenated character data. Attributes are not kept.
//
// Nodes and their texts live in the tree's own arena and die with it; the links between them are
// plain pointers and the texts are views into the arena. (An answer of 10,000 entries has some
// 250,000 elements: one allocation each would cost more than the XML parse itself, and the memory
// first touched, more than both: nodes are kept small.)
#pragma once

#include <stddef.h>

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace webdav {

struct XmlNode {
    std::string_view name;  // local name
    std::string_view ns;    // namespace; empty when the element has none
    std::string_view text;  // all character data directly inside the element
    XmlNode* parent = nullptr;
    XmlNode* next = nullptr;
    XmlNode* firstChild = nullptr;

    bool Is(const char* wantNs, const char* wantName) const { return ns == wantNs && name == wantName; }
    // The first child with this namespace and local name, or null.
    const XmlNode* Child(const char* wantNs, const char* wantName) const;
};

enum XmlResult { kXmlOk = 0, kXmlMalformed = 1, kXmlOutOfMemory = 2 };

// Deeper nesting than this is refused as malformed: the walkers of the tree and the copies of
// unknown properties must not be driven into unbounded recursion or size by a server.
constexpr int kXmlMaxDepth = 256;

class XmlTree {
  public:
    XmlTree() = default;
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    // Called when a child of the document element is complete, with that child. With `release` the
    // child's subtree is dropped afterwards and its memory used again: a document that is a long
    // list (a multistatus answer) is then read one entry at a time in little memory. A false answer
    // stops the parse as out of memory. Must not throw.
    using ChildDone = bool (*)(const XmlNode* child, void* context) noexcept;
    void SetChildDone(ChildDone callback, void* context, bool release) {
        m_childDone = callback;
        m_childContext = context;
        m_releaseChildren = release;
    }

    // Parses the whole document; on failure the tree is left empty.
    XmlResult Parse(const char* bytes, size_t length) noexcept;
    // The document element, or null before a successful parse.
    const XmlNode* DocumentElement() const { return m_root.firstChild; }

  private:
    friend struct XmlBuilder;
    // Appends a child after `last` (null for a first child).
    XmlNode* Append(XmlNode* parent, XmlNode* last);
    void Clear() noexcept;
    // Arena storage; throws std::bad_alloc like operator new.
    void* Allocate(size_t size, size_t align);
    std::string_view Copy(const char* text, size_t length);
    // Names and namespaces repeat throughout a document: each distinct one is stored once, apart from
    // the arena (which a released child gives back).
    std::string_view Intern(const char* text, size_t length);

    struct Mark {
        size_t chunk;
        char* top;
    };
    Mark CurrentMark() const { return {m_chunk, m_top}; }
    void Release(const Mark& mark);

    XmlNode m_root;
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        size_t size;
    };
    std::vector<Chunk> m_chunks;
    size_t m_chunk = 0; // the chunk m_top points into
    char* m_top = nullptr;
    char* m_end = nullptr;
    size_t m_nextChunk = 0;
    std::unordered_map<std::string_view, std::string_view> m_names;
    std::vector<std::unique_ptr<char[]>> m_nameStore;
    ChildDone m_childDone = nullptr;
    void* m_childContext = nullptr;
    bool m_releaseChildren = false;
};

} // namespace webdav
