// The walk from the element tree into DavResponse records.
#include "multistatus/Multistatus.h"

#include "multistatus/DavDate.h"

#include <new>

namespace webdav {
namespace {

// Namespaces are compared as whole strings, so only elements whose namespace is exactly this are
// treated as WebDAV elements; everything else goes to the copies of unknown properties.
constexpr char kDav[] = "DAV:";

// Gives -1 for anything but a hexadecimal digit, which makes DecodeHref refuse the escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const XmlNode* FirstChild(const XmlNode* node) { return node ? node->firstChild : nullptr; }

// An all-blank or empty text gives an empty view; "  12\n" gives "12".
std::string_view TrimmedView(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::string_view();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string Trimmed(std::string_view text) { return std::string(TrimmedView(text)); }

// Reads only the leading digits after trimming: "12abc" gives 12, while "", "-5" and "abc" give 0.
// A value about to overflow saturates at INT64_MAX instead of wrapping.
int64_t DecimalValue(std::string_view text) {
    const std::string_view digits = TrimmedView(text);
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        if (value > (INT64_MAX - 9) / 10) return INT64_MAX;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Only the first child element decides, so the scope must come first. A null node, which Child
// returns when lockscope is absent, counts as other.
int ScopeOf(const XmlNode* scope) {
    const XmlNode* child = FirstChild(scope);
    if (!child) return kLockScopeOther;
    if (child->Is(kDav, "shared")) return kLockScopeShared;
    if (child->Is(kDav, "exclusive")) return kLockScopeExclusive;
    return kLockScopeOther;
}

int TypeOf(const XmlNode* type) {
    const XmlNode* child = FirstChild(type);
    return child && child->Is(kDav, "write") ? kLockTypeWrite : kLockTypeOther;
}

// Unlike ReadProps, a repeated element here overwrites the earlier one, so the last occurrence
// wins.
DavActiveLock ReadActiveLock(const XmlNode* lock) {
    DavActiveLock result;
    for (const XmlNode* node = lock->firstChild; node; node = node->next) {
        if (node->ns != kDav) continue;
        if (node->name == "lockscope") {
            result.scope = ScopeOf(node);
        } else if (node->name == "locktype") {
            result.type = TypeOf(node);
        } else if (node->name == "owner") {
            // Only the first child element's text is kept, for example that of an href inside
            // owner; text written directly in owner is dropped.
            if (node->firstChild) result.owner = std::string(node->firstChild->text);
        } else if (node->name == "depth") {
            const std::string depth = Trimmed(node->text);
            // "Infinity" is matched in any case. A number is capped at kDepthInfinity, so "1"
            // gives 1 and "99999999999" gives 0x7FFFFFFF, and text that is not a number gives 0.
            result.depth = _stricmp(depth.c_str(), "Infinity") == 0
                               ? kDepthInfinity
                               : static_cast<uint32_t>(DecimalValue(depth) > kDepthInfinity ? kDepthInfinity
                                                                                            : DecimalValue(depth));
        } else if (node->name == "timeout") {
            result.timeout = Trimmed(node->text);
        } else if (node->name == "locktoken") {
            // The token is read only when href is locktoken's first child element.
            if (node->firstChild && node->firstChild->Is(kDav, "href"))
                result.token = Trimmed(node->firstChild->text);
        }
    }
    return result;
}

// A preorder copy, without recursion: the tree's depth is bounded, but its width is not.
std::vector<DavOtherNode> CopySubtree(const XmlNode* top) {
    // Each node is recorded before its children. For top(a(b), c) the records are top at 0, a at
    // 1, b at 2 and c at 1.
    std::vector<DavOtherNode> copy;
    int depth = 0;
    const XmlNode* node = top;
    while (node) {
        copy.push_back({depth, std::string(node->ns), std::string(node->name), std::string(node->text)});
        if (node->firstChild) {
            node = node->firstChild;
            ++depth;
            continue;
        }
        // Climbs until an ancestor has a next sibling, stopping at top so that top's own siblings
        // are never copied.
        while (node != top && !node->next) {
            node = node->parent;
            --depth;
        }
        node = node == top ? nullptr : node->next;
    }
    return copy;
}

// Each known property has its own bit in `seen`. A repeat of a known property is skipped entirely
// and is not added to others.
void ReadProps(const XmlNode* prop, DavProps* props) {
    // Only the first occurrence of each property counts.
    unsigned seen = 0;
    auto first = [&seen](unsigned bit) {
        const bool isFirst = (seen & bit) == 0;
        seen |= bit;
        return isFirst;
    };
    for (const XmlNode* node = prop->firstChild; node; node = node->next) {
        if (node->ns != kDav) {
            props->others.push_back(CopySubtree(node));
            continue;
        }
        if (node->name == "lockdiscovery") {
            if (!first(0x1)) continue;
            for (const XmlNode* lock = node->firstChild; lock; lock = lock->next)
                if (lock->Is(kDav, "activelock")) props->locks.push_back(ReadActiveLock(lock));
        } else if (node->name == "creationdate") {
            // A date that fails to parse leaves the has-flag false and the time zeroed.
            if (first(0x2)) props->hasCreationTime = ParseDavDate(node->text, &props->creationTime);
        } else if (node->name == "getlastmodified") {
            if (first(0x4))
                props->hasLastWriteTime = ParseDavDate(node->text, &props->lastWriteTime);
        } else if (node->name == "getcontentlength") {
            if (first(0x8)) props->contentLength = DecimalValue(node->text);
        } else if (node->name == "displayname") {
            if (first(0x10)) props->displayName = std::string(node->text);
        } else if (node->name == "resourcetype") {
            const XmlNode* kind = node->firstChild;
            // Only the first child counts: an empty resourcetype, or one whose first child is not
            // collection, gives false.
            if (first(0x20)) props->collection = kind && kind->Is(kDav, "collection");
        } else if (node->name == "supportedlock") {
            if (!first(0x40)) continue;
            for (const XmlNode* entry = node->firstChild; entry; entry = entry->next)
                if (entry->Is(kDav, "lockentry"))
                    props->lockEntries.push_back({ScopeOf(entry->Child(kDav, "lockscope")),
                                                  TypeOf(entry->Child(kDav, "locktype"))});
        } else {
            props->others.push_back(CopySubtree(node));
        }
    }
}

DavPropstat ReadPropstat(const XmlNode* propstat) {
    DavPropstat result;
    // Without a readable status line the status stays 0, which FindOkProps never picks.
    if (const XmlNode* status = propstat->Child(kDav, "status"))
        ParseStatusLine(Trimmed(status->text), &result.status, &result.reason);
    const XmlNode* lastProp = nullptr;
    // When a propstat holds several prop elements, only the last one is read.
    for (const XmlNode* node = propstat->firstChild; node; node = node->next)
        if (node->Is(kDav, "prop")) lastProp = node;
    if (lastProp) ReadProps(lastProp, &result.props);
    return result;
}

} // namespace

bool DecodeHref(const std::string& text, std::string* decoded) {
    decoded->clear();
    decoded->reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded->push_back(text[i]);
            continue;
        }
        // At least two characters must follow the "%": in "a%4", i is 1 and i + 2 is 3, which
        // equals the size, so it fails. "%41" decodes to "A".
        if (i + 2 >= text.size()) return false;
        const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        const char byte = static_cast<char>(high * 16 + low);
        // A NUL byte is refused because the names are later handled as C strings.
        if (byte == '\0') return false;
        decoded->push_back(byte);
        i += 2;
    }
    return true;
}

bool ParseStatusLine(const std::string& line, int* code, std::string* reason) {
    *code = 0;
    reason->clear();
    const size_t blank = line.find(' ');
    // "HTTP/1.1 404 Not Found": the blank is at 8, the digits at 9 to 11 give 404, position 12 is
    // a blank, and the reason starts at 13 as "Not Found". A fourth digit, as in "HTTP/1.1 2000",
    // fails.
    if (blank == std::string::npos || line.size() < blank + 4) return false;
    int value = 0;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        value = value * 10 + (line[i] - '0');
    }
    if (line.size() > blank + 4 && line[blank + 4] != ' ') return false;
    *code = value;
    if (line.size() > blank + 5) *reason = line.substr(blank + 5);
    return true;
}

namespace {

bool ReadResponse(const XmlNode* node, DavResponseList* list) {
    // Children of the document element other than response are skipped without stopping the parse.
    if (!node->Is(kDav, "response")) return true;
    // On bad_alloc a half-filled record may remain; the failed parse then makes ParseMultistatus
    // clear the whole list.
    DavResponse& response = list->emplace_back();
    if (const XmlNode* href = node->Child(kDav, "href"))
        response.hrefValid = DecodeHref(Trimmed(href->text), &response.href);
    for (const XmlNode* part = node->firstChild; part; part = part->next)
        if (part->Is(kDav, "propstat")) response.propstats.push_back(ReadPropstat(part));
    return true;
}

// Each response is walked as soon as it is complete, and its part of the tree is then dropped: an
// answer of any length needs the memory of one response besides the records.
bool ResponseDone(const XmlNode* child, void* context) noexcept {
    // No exception may reach expat. A false return makes the tree stop with kXmlOutOfMemory.
    try {
        return ReadResponse(child, static_cast<DavResponseList*>(context));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

// The records copy every string they keep, so they outlive the local tree that is dropped on
// return. On any failure the caller gets an empty list, never a partial one.
XmlResult ParseMultistatus(const char* bytes, size_t length, DavResponseList* list) noexcept {
    list->clear();
    try {
        XmlTree tree;
        tree.SetChildDone(&ResponseDone, list, true);
        const XmlResult parsed = tree.Parse(bytes, length);
        if (parsed != kXmlOk) list->clear();
        return parsed;
    } catch (const std::bad_alloc&) {
        list->clear();
        return kXmlOutOfMemory;
    }
}

const DavProps* FindOkProps(const DavResponse& response) {
    // Only an exact 200 matches, and the first such propstat wins.
    for (const DavPropstat& propstat : response.propstats)
        if (propstat.status == 200) return &propstat.props;
    return nullptr;
}

const DavActiveLock* FindLock(const DavProps& props, int scope, int type) {
    for (const DavActiveLock& lock : props.locks)
        if (lock.scope == scope && lock.type == type) return &lock;
    return nullptr;
}

// Swapping with an empty list also gives back the capacity, which clear() would keep.
void FreeResponses(DavResponseList* list) { DavResponseList().swap(*list); }

} // namespace webdav
