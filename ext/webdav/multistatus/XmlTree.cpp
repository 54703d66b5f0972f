// Builds the element tree from expat's callbacks. Callbacks never throw into expat (a C library):
// a failed allocation stops the parser and is reported after XML_Parse returns.
#include "multistatus/XmlTree.h"

#include <expat.h>

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

namespace webdav {

const XmlNode* XmlNode::Child(const char* wantNs, const char* wantName) const {
    for (const XmlNode* child = firstChild; child; child = child->next)
        if (child->Is(wantNs, wantName)) return child;
    return nullptr;
}

struct XmlBuilder {
    XmlTree* tree;
    XML_Parser parser;
    XmlNode* current;
    int depth = 0;
    XmlResult failure = kXmlOk;
    // The text of each open element, by depth: an element's character data comes in pieces between
    // its children and goes into the arena once, when the element ends.
    std::vector<std::string> pending;
    // The last child so far of each open element, by depth.
    std::vector<XmlNode*> lastChild;
    // Where the arena stood when the open child of the document element began.
    XmlTree::Mark childMark{0, nullptr};

    void Fail(XmlResult result) {
        if (failure == kXmlOk) failure = result;
        XML_StopParser(parser, XML_FALSE);
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char**) {
        auto* self = static_cast<XmlBuilder*>(data);
        if (self->failure != kXmlOk) return;
        if (++self->depth > kXmlMaxDepth) return self->Fail(kXmlMalformed);
        try {
            const size_t depth = static_cast<size_t>(self->depth);
            if (self->pending.size() <= depth) {
                self->pending.resize(depth + 1);
                self->lastChild.resize(depth + 1);
            }
            self->pending[depth].clear();
            if (depth == 2) self->childMark = self->tree->CurrentMark();
            XmlNode* node = self->tree->Append(self->current, self->lastChild[depth - 1]);
            self->lastChild[depth - 1] = node;
            self->lastChild[depth] = nullptr;
            // expat joins namespace and local name with '/'; a namespace may hold '/' itself, a
            // local name cannot, so the last one separates them.
            const char* slash = nullptr;
            for (const char* at = name; *at; ++at)
                if (*at == '/') slash = at;
            if (slash) {
                node->ns = self->tree->Intern(name, static_cast<size_t>(slash - name));
                node->name = self->tree->Intern(slash + 1, strlen(slash + 1));
            } else {
                node->name = self->tree->Intern(name, strlen(name));
            }
            self->current = node;
        } catch (const std::bad_alloc&) {
            self->Fail(kXmlOutOfMemory);
        }
    }

    static void XMLCALL End(void* data, const XML_Char*) {
        auto* self = static_cast<XmlBuilder*>(data);
        if (self->failure != kXmlOk) return;
        try {
            const std::string& text = self->pending[self->depth];
            self->current->text = self->tree->Copy(text.data(), text.size());
        } catch (const std::bad_alloc&) {
            return self->Fail(kXmlOutOfMemory);
        }
        XmlNode* done = self->current;
        --self->depth;
        if (self->current->parent) self->current = self->current->parent;
        if (self->depth == 1 && self->tree->m_childDone) {
            if (!self->tree->m_childDone(done, self->tree->m_childContext)) return self->Fail(kXmlOutOfMemory);
            if (self->tree->m_releaseChildren) {
                // The child was the last one appended: unlink it and give its memory back.
                XmlNode* document = self->current;
                if (document->firstChild == done) {
                    document->firstChild = nullptr;
                    self->lastChild[1] = nullptr;
                } else {
                    XmlNode* before = document->firstChild;
                    while (before->next != done) before = before->next;
                    before->next = nullptr;
                    self->lastChild[1] = before;
                }
                self->tree->Release(self->childMark);
            }
        }
    }

    static void XMLCALL Text(void* data, const XML_Char* text, int length) {
        auto* self = static_cast<XmlBuilder*>(data);
        if (self->failure != kXmlOk) return;
        try {
            if (self->depth > 0) self->pending[self->depth].append(text, static_cast<size_t>(length));
        } catch (const std::bad_alloc&) {
            self->Fail(kXmlOutOfMemory);
        }
    }
};

void* XmlTree::Allocate(size_t size, size_t align) {
    size_t pad = m_top ? (align - reinterpret_cast<uintptr_t>(m_top) % align) % align : 0;
    while (!m_top || static_cast<size_t>(m_end - m_top) < size + pad) {
        // A chunk given back by a released child is used again before a new one is made.
        const size_t next = m_top ? m_chunk + 1 : 0;
        if (next < m_chunks.size() && m_chunks[next].size >= size + align) {
            m_chunk = next;
        } else {
            // Chunks grow with the document: 64 KiB first, doubling up to 4 MiB. A piece larger
            // than a chunk gets room to double, so a growing text moves a logarithmic number of times.
            m_nextChunk = m_nextChunk ? (m_nextChunk < (4u << 20) ? m_nextChunk * 2 : m_nextChunk) : (64u << 10);
            const size_t bytes = size + align > m_nextChunk ? 2 * (size + align) : m_nextChunk;
            m_chunks.insert(m_chunks.begin() + static_cast<ptrdiff_t>(next), Chunk{std::unique_ptr<char[]>(new char[bytes]), bytes});
            m_chunk = next;
        }
        m_top = m_chunks[m_chunk].bytes.get();
        m_end = m_top + m_chunks[m_chunk].size;
        pad = (align - reinterpret_cast<uintptr_t>(m_top) % align) % align;
    }
    char* at = m_top + pad;
    m_top = at + size;
    return at;
}

void XmlTree::Release(const Mark& mark) {
    if (!mark.top) {
        // Nothing was allocated when the mark was taken: everything goes back.
        m_top = m_end = nullptr;
        m_chunk = 0;
        return;
    }
    m_chunk = mark.chunk;
    m_top = mark.top;
    m_end = m_chunks[m_chunk].bytes.get() + m_chunks[m_chunk].size;
}

std::string_view XmlTree::Copy(const char* text, size_t length) {
    if (length == 0) return std::string_view();
    char* copy = static_cast<char*>(Allocate(length, 1));
    memcpy(copy, text, length);
    return std::string_view(copy, length);
}

std::string_view XmlTree::Intern(const char* text, size_t length) {
    const std::string_view wanted(text, length);
    const auto found = m_names.find(wanted);
    if (found != m_names.end()) return found->second;
    // A document with ever new names (none that a server sends) stops being interned.
    if (m_names.size() >= 4096) return Copy(text, length);
    m_nameStore.emplace_back(new char[length + 1]);
    memcpy(m_nameStore.back().get(), text, length);
    const std::string_view copy(m_nameStore.back().get(), length);
    m_names.emplace(copy, copy);
    return copy;
}

XmlNode* XmlTree::Append(XmlNode* parent, XmlNode* last) {
    XmlNode* node = new (Allocate(sizeof(XmlNode), alignof(XmlNode))) XmlNode();
    node->parent = parent;
    if (last)
        last->next = node;
    else
        parent->firstChild = node;
    return node;
}

void XmlTree::Clear() noexcept {
    // Nodes hold views and pointers only: the arena is dropped without destroying them one by one.
    m_chunks.clear();
    m_chunk = 0;
    m_names.clear();
    m_nameStore.clear();
    m_top = m_end = nullptr;
    m_nextChunk = 0;
    m_root = XmlNode();
}

XmlResult XmlTree::Parse(const char* bytes, size_t length) noexcept {
    Clear();
    XML_Parser parser = XML_ParserCreateNS(nullptr, '/');
    if (!parser) return kXmlOutOfMemory;
    XmlBuilder builder{this, parser, &m_root, 0, kXmlOk, {}, {}};
    builder.pending.resize(1);
    builder.lastChild.resize(1);
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, &XmlBuilder::Start, &XmlBuilder::End);
    XML_SetCharacterDataHandler(parser, &XmlBuilder::Text);
    // Fed in pieces, the last with the final flag: expat copies what it is given into its own buffer,
    // and a large answer given whole would be held twice.
    constexpr size_t kPiece = 256u << 10;
    XML_Status status = XML_STATUS_OK;
    size_t offset = 0;
    do {
        const size_t piece = length - offset > kPiece ? kPiece : length - offset;
        const bool final = offset + piece == length;
        status = XML_Parse(parser, bytes + offset, static_cast<int>(piece), final ? XML_TRUE : XML_FALSE);
        offset += piece;
    } while (status == XML_STATUS_OK && offset < length);
    const bool outOfMemory = XML_GetErrorCode(parser) == XML_ERROR_NO_MEMORY;
    XML_ParserFree(parser);
    XmlResult result = builder.failure;
    if (result == kXmlOk && status != XML_STATUS_OK) result = outOfMemory ? kXmlOutOfMemory : kXmlMalformed;
    if (result != kXmlOk) Clear();
    return result;
}

} // namespace webdav
