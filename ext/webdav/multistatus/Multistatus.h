// A PROPFIND answer (a WebDAV multistatus document) as records: for each resource its href and, for
// each propstat block, the status and the properties the listing and the existence check use.
// Elements count only in the namespace "DAV:"; the document element's own name does not matter.
#pragma once

#include "multistatus/XmlTree.h"

#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace webdav {

enum DavLockScope { kLockScopeOther = 0, kLockScopeShared = 1, kLockScopeExclusive = 2 };
enum DavLockType { kLockTypeOther = 0, kLockTypeWrite = 1 };
constexpr uint32_t kDepthInfinity = 0x7FFFFFFF;

struct DavActiveLock {
    int scope = kLockScopeOther;
    int type = kLockTypeOther;
    std::string owner;
    uint32_t depth = 0;
    std::string timeout;
    std::string token;
};

struct DavLockEntry {
    int scope = kLockScopeOther;
    int type = kLockTypeOther;
};

// An element of an unknown property's subtree, in document order; depth 0 is the property itself.
struct DavOtherNode {
    int depth;
    std::string ns, name, text;
};

struct DavProps {
    FILETIME creationTime{};
    FILETIME lastWriteTime{};
    bool hasCreationTime = false;
    bool hasLastWriteTime = false;
    int64_t contentLength = 0;
    std::string displayName;
    bool collection = false;
    std::vector<DavActiveLock> locks;
    std::vector<DavLockEntry> lockEntries;
    std::vector<std::vector<DavOtherNode>> others;
};

struct DavPropstat {
    int status = 0;
    std::string reason;
    DavProps props;
};

struct DavResponse {
    std::string href;         // percent-decoded
    bool hrefValid = false;   // false for a missing href, a malformed escape or an escaped NUL
    std::vector<DavPropstat> propstats;
};

using DavResponseList = std::vector<DavResponse>;

// kXmlMalformed when the bytes are not well-formed XML, kXmlOutOfMemory when memory runs out; the
// list is empty then.
XmlResult ParseMultistatus(const char* bytes, size_t length, DavResponseList* list) noexcept;
// The properties of the response's first propstat with status 200, or null.
const DavProps* FindOkProps(const DavResponse& response);
// The first active lock with this scope and type, or null.
const DavActiveLock* FindLock(const DavProps& props, int scope, int type);
void FreeResponses(DavResponseList* list);

// Percent-decoding of an href: "%" and two hexadecimal digits (either case) give that byte. False for
// a "%" without two hexadecimal digits and for "%00", which no name can hold.
bool DecodeHref(const std::string& text, std::string* decoded);
// "HTTP/1.1 200 OK" -> 200 and "OK"; a status line without a reason phrase is accepted. False when no
// three-digit code follows the first blank.
bool ParseStatusLine(const std::string& line, int* code, std::string* reason);

} // namespace webdav
