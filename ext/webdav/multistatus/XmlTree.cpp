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

    void Fail(XmlResult result) {
        if (failure == kXmlOk) failure = result;
        XML_StopParser(parser, XML_FALSE);
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char**) {
        auto* self = static_cast<XmlBuilder*>(data);
        if (self->failure != kXmlOk) return;
        if (++self->depth > kXmlMaxDepth) return self->Fail(kXmlMalformed);
        try {
            if (self->pending.size() <= static_cast<size_t>(self->depth)) self->pending.resize(self->depth + 1);
            self->pending[self->depth].clear();
            XmlNode* node = self->tree->Append(self->current);
            // expat joins namespace and local name with '/'; a namespace may hold '/' itself, a
            // local name cannot, so the last one separates them.
            const char* slash = nullptr;
            for (const char* at = name; *at; ++at)
                if (*at == '/') slash = at;
            if (slash) {
                node->ns = self->tree->Namespace(name, static_cast<size_t>(slash - name));
                node->name = self->tree->Copy(slash + 1, strlen(slash + 1));
            } else {
                node->name = self->tree->Copy(name, strlen(name));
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
        --self->depth;
        if (self->current->parent) self->current = self->current->parent;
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
    size_t pad = (align - reinterpret_cast<uintptr_t>(m_top) % align) % align;
    if (!m_top || static_cast<size_t>(m_end - m_top) < size + pad) {
        // Chunks grow with the document: 64 KiB first, doubling up to 4 MiB.
        m_nextChunk = m_nextChunk ? (m_nextChunk < (4u << 20) ? m_nextChunk * 2 : m_nextChunk) : (64u << 10);
        // A piece larger than a chunk gets room to double: a text that keeps growing then moves
        // a logarithmic number of times, not once per piece.
        const size_t chunk = size + align > m_nextChunk ? 2 * (size + align) : m_nextChunk;
        m_chunks.emplace_back(new char[chunk]);
        m_top = m_chunks.back().get();
        m_end = m_top + chunk;
        pad = (align - reinterpret_cast<uintptr_t>(m_top) % align) % align;
    }
    char* at = m_top + pad;
    m_top = at + size;
    return at;
}

std::string_view XmlTree::Copy(const char* text, size_t length) {
    if (length == 0) return std::string_view();
    char* copy = static_cast<char*>(Allocate(length, 1));
    memcpy(copy, text, length);
    return std::string_view(copy, length);
}

// A document uses few namespaces: each is stored once.
std::string_view XmlTree::Namespace(const char* text, size_t length) {
    const std::string_view wanted(text, length);
    for (std::string_view known : m_namespaces)
        if (known == wanted) return known;
    const std::string_view copy = Copy(text, length);
    if (m_namespaces.size() < 64) m_namespaces.push_back(copy);
    return copy;
}

XmlNode* XmlTree::Append(XmlNode* parent) {
    XmlNode& node = *new (Allocate(sizeof(XmlNode), alignof(XmlNode))) XmlNode();
    node.parent = parent;
    node.prev = parent->lastChild;
    if (parent->lastChild)
        parent->lastChild->next = &node;
    else
        parent->firstChild = &node;
    parent->lastChild = &node;
    return &node;
}

void XmlTree::Clear() noexcept {
    // Nodes hold views and pointers only: the arena is dropped without destroying them one by one.
    m_chunks.clear();
    m_namespaces.clear();
    m_top = m_end = nullptr;
    m_nextChunk = 0;
    m_root = XmlNode();
}

XmlResult XmlTree::Parse(const char* bytes, size_t length) noexcept {
    Clear();
    XML_Parser parser = XML_ParserCreateNS(nullptr, '/');
    if (!parser) return kXmlOutOfMemory;
    XmlBuilder builder{this, parser, &m_root};
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, &XmlBuilder::Start, &XmlBuilder::End);
    XML_SetCharacterDataHandler(parser, &XmlBuilder::Text);
    // XML_Parse takes an int length: feed larger answers in pieces, the last with the final flag.
    XML_Status status = XML_STATUS_OK;
    size_t offset = 0;
    do {
        const size_t piece = length - offset > INT_MAX / 2 ? INT_MAX / 2 : length - offset;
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
