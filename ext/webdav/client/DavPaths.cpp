/*
 * Turns item paths into request paths for the wire, and hrefs from listings back into child names.
 * BuildRequestPath joins the base and item paths with JoinRequestPath, strips leading slashes and
 * escapes the result with EscapePath in the session's code page. ListingDepth counts how many href
 * segments belong to the listed folder, and EntryFromHref strips that many to find the child's
 * name, which IsAcceptableName then checks.
 */
#include "client/DavPaths.h"

#include <windows.h>

namespace webdav {

// The code page passes through unchanged unless it is one of the markers for the system ANSI or
// OEM code page.
uint32_t PlatformCodePage(uint32_t codePage) {
    if (codePage == kCodePageAnsi) return CP_ACP;
    if (codePage == kCodePageOem) return CP_OEMCP;
    return codePage;
}

// Joins with exactly one separator between the parts. For example, "dav" + "a\b" as a collection
// gives "dav/a/b/", "dav/" + "/x" gives "dav/x", and an empty base with "x" gives "/x".
std::wstring JoinRequestPath(const std::wstring& basePath, const std::wstring& path, bool isCollection) {
    auto isSlash = [](wchar_t c) { return c == L'/' || c == L'\\'; };
    std::wstring result = basePath;
    const bool pathSlash = !path.empty() && isSlash(path.front());
    if (result.empty()) {
        if (!pathSlash) result = L"/";
    } else if (isSlash(result.back()) && pathSlash) {
        result.pop_back();
    } else if (!isSlash(result.back()) && !pathSlash) {
        result += L'/';
    }
    result += path;
    if (isCollection && (result.empty() || !isSlash(result.back()))) result += L'/';
    for (wchar_t& c : result)
        if (c == L'\\') c = L'/';
    return result;
}

bool EscapePath(const std::wstring& path, uint32_t codePage, std::string* escaped, bool* tooLong) {
    escaped->clear();
    if (tooLong) *tooLong = false;
    if (path.empty()) return true;
    const UINT platform = PlatformCodePage(codePage);
    const DWORD flags = platform == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;
    BOOL lossy = FALSE;
    // WideCharToMultiByte requires a null used-default pointer for UTF-8, so loss there is caught
    // by WC_ERR_INVALID_CHARS instead; other code pages fail when any character had no mapping.
    BOOL* lossyOut = platform == CP_UTF8 ? nullptr : &lossy;
    const int size = WideCharToMultiByte(platform, flags, path.data(), static_cast<int>(path.size()), nullptr, 0,
                                         nullptr, lossyOut);
    if (size <= 0 || lossy) return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(platform, flags, path.data(), static_cast<int>(path.size()), bytes.data(), size, nullptr,
                        nullptr);
    static const char kHex[] = "0123456789ABCDEF";
    // Unreserved characters and '/' pass unchanged; every other byte becomes %XX in upper-case
    // hex, so a space gives "%20".
    for (unsigned char c : bytes) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            escaped->push_back(static_cast<char>(c));
        } else if (c == '\\') {
            escaped->push_back('/');
        } else {
            escaped->push_back('%');
            escaped->push_back(kHex[c >> 4]);
            escaped->push_back(kHex[c & 15]);
        }
    }
    // The limit applies to the escaped length, so a path with many escaped bytes can be too long
    // even when it has few characters.
    if (escaped->size() > kMaxRequestPath) {
        escaped->clear();
        if (tooLong) *tooLong = true;
        return false;
    }
    return true;
}

bool BuildRequestPath(const std::wstring& basePath, const std::wstring& path, bool isCollection,
                      uint32_t codePage, std::string* requestPath, bool* tooLong) {
    std::wstring joined = JoinRequestPath(basePath, path, isCollection);
    // Leading slashes are stripped, but never the last character, so "//" leaves "/".
    size_t start = 0;
    while (start < joined.size() && joined[start] == L'/' && start + 1 < joined.size()) ++start;
    // The root itself stays "/"; everything else is relative to it.
    if (joined == L"/") return EscapePath(joined, codePage, requestPath, tooLong);
    return EscapePath(joined.substr(start), codePage, requestPath, tooLong);
}

int ListingDepth(const std::string& requestPath, bool hasBasePath) {
    int slashes = 0;
    for (char c : requestPath)
        if (c == '/') ++slashes;
    // Without a base path, "a/b/" gives 2 and the root "/" gives 0; with a base path, the request
    // path "dav/" gives 1.
    return hasBasePath ? slashes : slashes - 1 + (requestPath.empty() || requestPath[0] != '/' ? 1 : 0);
}

bool IsAcceptableName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    for (wchar_t c : name)
        if (c < 0x20 || c == 0x7F || c == L'\\' || c == L'/') return false;
    return true;
}

// Example at depth 1: "/dav/report.txt" gives the file "report.txt", "/dav/sub/" and
// "/dav/sub/x/y" both give the folder "sub", and "/dav/" itself gives kSkip.
HrefEntry EntryFromHref(const std::wstring& href, int depth, std::wstring* name) {
    name->clear();
    std::wstring rest = href;
    // An absolute href loses its scheme and host.
    for (const wchar_t* scheme : {L"http://", L"https://"}) {
        const size_t length = wcslen(scheme);
        if (rest.size() >= length && _wcsnicmp(rest.c_str(), scheme, length) == 0) {
            const size_t slash = rest.find(L'/', length);
            // A host with nothing after it leaves nothing, so the entry is skipped.
            rest = slash == std::wstring::npos ? std::wstring() : rest.substr(slash);
            break;
        }
    }
    if (!rest.empty() && rest[0] == L'/') rest.erase(0, 1);
    for (int i = 0; i < depth; ++i) {
        const size_t slash = rest.find(L'/');
        // An href with fewer segments than the depth is not a child and is skipped.
        if (slash == std::wstring::npos) {
            rest.clear();
            break;
        }
        rest.erase(0, slash + 1);
    }
    if (rest.empty()) return HrefEntry::kSkip;
    bool folder = false;
    const size_t last = rest.rfind(L'/');
    if (last != std::wstring::npos) {
        rest.erase(last);
        folder = true;
        // A deeper href (a server that answered more than one level) names the child it lies in.
        const size_t first = rest.find(L'/');
        if (first != std::wstring::npos) rest.erase(first);
    }
    if (!IsAcceptableName(rest)) return HrefEntry::kSkip;
    *name = rest;
    return folder ? HrefEntry::kFolder : HrefEntry::kFile;
}

} // namespace webdav
