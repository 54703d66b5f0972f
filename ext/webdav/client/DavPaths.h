// Request paths and names on the wire: building a request path from the session's base path and an
// item path, escaping it, and taking an entry's name back out of a listed href.
#pragma once

#include <stdint.h>

#include <string>

namespace webdav {

constexpr uint32_t kCodePageAnsi = 0;
constexpr uint32_t kCodePageOem = 1;
constexpr uint32_t kCodePageUtf8 = 65001;
// Request paths longer than this are refused rather than cut (a cut path names another resource).
constexpr size_t kMaxRequestPath = 2048;

// The platform code page that a client code page setting stands for.
uint32_t PlatformCodePage(uint32_t codePage);

// Joins the base path (no leading '/') and an item path ('\' or '/' separated): one '/' between them,
// a trailing '/' for a collection. The result is not escaped yet and has '/' separators only.
std::wstring JoinRequestPath(const std::wstring& basePath, const std::wstring& path, bool isCollection);

// Converts to the code page and escapes every byte outside the unreserved set (letters, digits, '-',
// '.', '_', '~') and '/' as "%XX", so that no name can change the request line. False when the text
// cannot be converted or the result would be longer than kMaxRequestPath (then `tooLong` is set).
bool EscapePath(const std::wstring& path, uint32_t codePage, std::string* escaped, bool* tooLong = nullptr);

// JoinRequestPath and EscapePath in one; the result never begins with '/'.
bool BuildRequestPath(const std::wstring& basePath, const std::wstring& path, bool isCollection,
                      uint32_t codePage, std::string* requestPath, bool* tooLong = nullptr);

// How many leading components of an href belong to the listed folder: the '/'s of its request path,
// less one without a base path.
int ListingDepth(const std::string& requestPath, bool hasBasePath);

// The entry an href names in a listing of the given depth: its name and whether it is a folder.
// False for the listed folder itself and for names no item may have: empty, "." or "..", or holding
// '\', a control character or NUL.
enum class HrefEntry { kSkip, kFile, kFolder };
HrefEntry EntryFromHref(const std::wstring& href, int depth, std::wstring* name);

bool IsAcceptableName(const std::wstring& name);

} // namespace webdav
