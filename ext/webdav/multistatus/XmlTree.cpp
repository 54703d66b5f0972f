// Builds the element tree from expat's callbacks. Callbacks never throw into expat (a C library):
// a failed allocation stops the parser and is reported after XML_Parse returns.
#include "multistatus/XmlTree.h"

#include <expat.h>

#include <limits.h>
#include <new>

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

    void Fail(XmlResult result) {
        if (failure == kXmlOk) failure = result;
        XML_StopParser(parser, XML_FALSE);
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char**) {
        auto* self = static_cast<XmlBuilder*>(data);
        if (self->failure != kXmlOk) return;
        if (++self->depth > kXmlMaxDepth) return self->Fail(kXmlMalformed);
        try {
            XmlNode* node = self->tree->Append(self->current);
            // expat joins namespace and local name with '/'; a namespace may hold '/' itself, a
            // local name cannot, so the last one separates them.
            const char* slash = nullptr;
            for (const char* at = name; *at; ++at)
                if (*at == '/') slash = at;
            if (slash) {
                node->ns.assign(name, slash);
                node->name.assign(slash + 1);
            } else {
                node->name.assign(name);
            }
            self->current = node;
        } catch (const std::bad_alloc&) {
            self->Fail(kXmlOutOfMemory);
        }
    }

    static void XMLCALL End(void* data, const XML_Char*) {
        auto* self = static_cast<XmlBuilder*>(data);
        if (self->failure != kXmlOk) return;
        --self->depth;
        if (self->current->parent) self->current = self->current->parent;
    }

    static void XMLCALL Text(void* data, const XML_Char* text, int length) {
        auto* self = static_cast<XmlBuilder*>(data);
        if (self->failure != kXmlOk) return;
        try {
            self->current->text.append(text, static_cast<size_t>(length));
        } catch (const std::bad_alloc&) {
            self->Fail(kXmlOutOfMemory);
        }
    }
};

XmlNode* XmlTree::Append(XmlNode* parent) {
    XmlNode& node = m_store.emplace_back();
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
    m_store.clear();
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
