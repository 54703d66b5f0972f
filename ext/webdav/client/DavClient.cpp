/*
 * Implements the WebDAV session on top of HttpSession. DavConnect cracks the stored URL into host,
 * port, secure flag, credentials and a base path. Each operation then turns an item path into an
 * escaped request path with webdav::BuildRequestPath and sends one verb, which on success is
 * opened, sent and closed within the call. GET and PUT instead leave the request open inside a
 * DavStream, with kDavFlagReading or kDavFlagWriting set, until CloseDavStream ends it. ListFolder
 * fills the listing that NextEntry walks, and LockItem stores the one path and token that
 * UnlockItem and QueryItem use.
 */
#include "client/DavClient.h"

#include "client/DavPaths.h"

#include <stdio.h>
#include <zlib.h>

namespace webdav {
namespace {

constexpr DWORD kFlagsPlain = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_CACHE_WRITE;
constexpr DWORD kFlagsUpload = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION;
// Both caps bound how much of an answer ReadAll may collect in memory: 512u << 20 is 512 MiB and
// 64u << 10 is 64 KiB.
constexpr size_t kMaxAnswer = 512u << 20;   // a listing answer larger than this is refused
constexpr size_t kMaxLockAnswer = 64u << 10;

constexpr char kPropfindHeaders[] = "Content-type: text/xml; charset=\"utf-8\"\r\n";
constexpr char kLockBody[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<D:lockinfo xmlns:D='DAV:'>\r\n"
    "<D:lockscope><D:exclusive/></D:lockscope>\r\n<D:locktype><D:write/></D:locktype>\r\n</D:lockinfo>\r\n";

// Converts wire bytes in the given code page to UTF-16, sizing first and converting second. UTF-8
// is checked strictly, while other code pages accept any bytes. Empty input is an empty success. A
// result longer than 1024 wide characters is refused, so such an href or URL part is treated like
// one that does not convert.
bool ToWide(const std::string& bytes, uint32_t codePage, std::wstring* text) {
    text->clear();
    if (bytes.empty()) return true;
    const UINT platform = PlatformCodePage(codePage);
    const DWORD flags = platform == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int size =
        MultiByteToWideChar(platform, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (size <= 0 || size > 1024) return false;
    text->resize(static_cast<size_t>(size));
    MultiByteToWideChar(platform, flags, bytes.data(), static_cast<int>(bytes.size()), text->data(), size);
    return true;
}

// Percent-decoding of a part of the URL as UTF-8; false for malformed escapes, "%00" and bytes that
// are not UTF-8.
bool DecodeUrlPart(const wchar_t* text, std::wstring* decoded) {
    std::string bytes;
    // Each character other than '%' is re-encoded to UTF-8 on its own, so the collected bytes are
    // the UTF-8 form of the text with the escaped bytes spliced in.
    for (const wchar_t* at = text; *at; ++at) {
        if (*at != L'%') {
            char utf8[8];
            const int size = WideCharToMultiByte(CP_UTF8, 0, at, 1, utf8, sizeof(utf8), nullptr, nullptr);
            bytes.append(utf8, size > 0 ? size : 0);
            continue;
        }
        std::string escape = "%";
        // At most two characters after '%' are taken, stopping at the terminator; characters
        // outside ASCII become '?' so that none is truncated into a different byte.
        for (int i = 1; i <= 2 && at[i]; ++i) escape.push_back(static_cast<char>(at[i] < 128 ? at[i] : '?'));
        std::string byte;
        // Only an escape that yields exactly one byte is kept; anything else rejects the whole
        // part.
        if (!DecodeHref(escape, &byte) || byte.size() != 1) return false;
        bytes += byte;
        // Together with the loop's ++at, this steps over the '%' and both digits.
        at += 2;
    }
    // The assembled bytes are decoded strictly as UTF-8, so escapes that form invalid UTF-8 fail
    // here.
    return ToWide(bytes, kCodePageUtf8, decoded);
}

// The running CRC-32 of a transfer: zlib's, the one the archive extension checks entries with.
uint32_t Crc32(uint32_t crc, const void* bytes, size_t length) {
    return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(bytes), length));
}

// Packs a FILETIME into one 64-bit count so that two times compare with <.
uint64_t Ticks(const FILETIME& time) { return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// Fills a listing entry from the server's properties. It sets the directory attribute and the
// creation time. The last write time is used when the server gave one, and a fixed marker
// otherwise. The size is split into halves, with a length of 0 or less counting as 0. The oid is 1
// when an exclusive write lock is reported.
void FillFindData(const DavProps& props, bool folder, CeFindData* findData) {
    findData->attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
    findData->creationTime = props.creationTime;
    if (props.hasLastWriteTime) {
        findData->lastWriteTime = props.lastWriteTime;
    } else {
        findData->lastWriteTime.dwLowDateTime = 0xFFFFFFFE;
        findData->lastWriteTime.dwHighDateTime = 0xFFFFFFFF;
    }
    const uint64_t size = props.contentLength > 0 ? static_cast<uint64_t>(props.contentLength) : 0;
    findData->sizeHigh = static_cast<uint32_t>(size >> 32);
    findData->sizeLow = static_cast<uint32_t>(size);
    findData->oid = FindLock(props, kLockScopeExclusive, kLockTypeWrite) ? 1 : 0;
}

// The text between "href>" and "</" after "locktoken", or empty.
std::string LockTokenOf(const std::string& answer) {
    const size_t lockToken = answer.find("locktoken");
    if (lockToken == std::string::npos) return std::string();
    const size_t href = answer.find("href>", lockToken);
    if (href == std::string::npos) return std::string();
    const size_t end = answer.find("</", href + 5);
    if (end == std::string::npos) return std::string();
    // Example: "<D:href> tok </D:href>" after "locktoken" gives " tok " here and "tok" after
    // trimming.
    std::string token = answer.substr(href + 5, end - href - 5);
    const size_t first = token.find_first_not_of(" \t\r\n");
    const size_t last = token.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    token = token.substr(first, last - first + 1);
    // The token goes into a header: it must not be able to end it.
    for (char c : token)
        if (static_cast<unsigned char>(c) < 0x20 || c == '>' || c == 0x7F) return std::string();
    return token;
}

} // namespace

// The count starts at 1 in the constructor.
ULONG DavStream::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }

// The release that reaches 0 deletes the stream, so the caller must not touch it afterwards.
ULONG DavStream::Release() {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

// Returns the bytes the client actually delivered, or 0 on failure. Only those bytes are folded
// into the running CRC, and only when verification is on; otherwise m_crc stays 0.
uint32_t DavStream::Read(void* buffer, uint32_t bytes) {
    DWORD read = 0;
    if (!m_client->Read(buffer, bytes, &read)) return 0;
    if (m_verify) m_crc = Crc32(m_crc, buffer, read);
    return read;
}

// Like Read, only the bytes actually written go into the CRC.
uint32_t DavStream::Write(const void* buffer, uint32_t bytes) {
    DWORD written = 0;
    if (!m_client->Write(buffer, bytes, &written)) return 0;
    if (m_verify) m_crc = Crc32(m_crc, buffer, written);
    return written;
}

HANDLE DavStream::GetHandle() { return static_cast<HANDLE>(m_client->Request()); }

uint32_t DavStream::GetLastError() { return m_client->LastError(); }

DavClient::DavClient() = default;

DavClient::~DavClient() { CloseAll(); }

void DavClient::SetUser(const std::wstring& user, const std::wstring& password) {
    m_user = user;
    m_password = password;
}

// The secure flag is the one DavConnect set from the URL's scheme.
DWORD DavClient::RequestFlags() const {
    return kFlagsPlain | ((m_flags & kDavFlagSecure) ? INTERNET_FLAG_SECURE : 0);
}

uint32_t DavClient::DavConnect() {
    // A connected session returns at once, without re-reading m_url.
    if (Connected()) return 0;
    if (!OpenInternet(L"VWebDav")) return LastError() ? LastError() : kDavNoConnection;
    // Each component has a fixed buffer; InternetCrackUrlW fails when a component does not fit,
    // which lands in the error branch below.
    wchar_t scheme[16] = {}, host[256] = {}, user[128] = {}, password[128] = {}, path[1024] = {};
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof(parts);
    parts.lpszScheme = scheme;
    parts.dwSchemeLength = ARRAYSIZE(scheme);
    parts.lpszHostName = host;
    parts.dwHostNameLength = ARRAYSIZE(host);
    parts.lpszUserName = user;
    parts.dwUserNameLength = ARRAYSIZE(user);
    parts.lpszPassword = password;
    parts.dwPasswordLength = ARRAYSIZE(password);
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = ARRAYSIZE(path);
    // Cracked first and decoded part by part: decoding the whole URL first would let an escaped ':'
    // or '@' in a password move the boundaries between user, password and host.
    if (!InternetCrackUrlW(m_url.c_str(), 0, 0, &parts) || !host[0]) {
        // A URL without a host is rejected just like one that cannot be cracked.
        SetLastErrorCode(GetLastError() ? GetLastError() : ERROR_INTERNET_INVALID_URL);
        return LastError();
    }
    std::wstring urlUser, urlPassword, urlPath;
    if (!DecodeUrlPart(user, &urlUser) || !DecodeUrlPart(password, &urlPassword) || !DecodeUrlPart(path, &urlPath)) {
        SetLastErrorCode(ERROR_INTERNET_INVALID_URL);
        return LastError();
    }
    m_scheme = scheme;
    m_host = host;
    // nPort holds the URL's explicit port, or the scheme's default when none is given.
    m_port = parts.nPort;
    // The secure flag follows the URL on each connect, so going from https to http clears it.
    if (parts.nScheme == INTERNET_SCHEME_HTTPS)
        m_flags |= kDavFlagSecure;
    else
        m_flags &= ~kDavFlagSecure;
    // Credentials set with SetUser win over those in the URL, field by field: an empty stored
    // password still takes the URL's password.
    SetCredentials(m_user.empty() ? urlUser : m_user, m_password.empty() ? urlPassword : m_password);
    if (!ConnectTo(m_host, m_port, (m_flags & kDavFlagSecure) != 0)) return LastError() ? LastError() : kDavNoConnection;
    // Example: the URL path "/dav/team/" becomes the base path "dav/team/", and a URL with no path
    // gives an empty base.
    std::wstring base = urlPath;
    for (wchar_t& c : base)
        if (c == L'\\') c = L'/';
    while (!base.empty() && base[0] == L'/') base.erase(0, 1);
    m_basePath = base;
    return Connected() ? 0 : (LastError() ? LastError() : kDavNoConnection);
}

// Maps the helper's failure to a code: kDavPathTooLong when escaping exceeded the length limit,
// and kDavInvalidName otherwise.
uint32_t DavClient::BuildRequestPath(const std::wstring& path, bool isCollection, std::string* out) const {
    bool tooLong = false;
    if (webdav::BuildRequestPath(m_basePath, path, isCollection, m_codePage, out, &tooLong)) return 0;
    return tooLong ? kDavPathTooLong : kDavInvalidName;
}

// Sends PROPFIND with the given Depth header and collects the whole answer, capped at kMaxAnswer,
// before parsing it into responses.
uint32_t DavClient::Propfind(const std::string& requestPath, const char* depth, DavResponseList* responses) {
    if (!OpenRequest("PROPFIND", requestPath, true, RequestFlags()))
        return FailureCode(kDavAccessDenied);
    const std::string headers = std::string("Depth: ") + depth + "\r\n" + kPropfindHeaders;
    if (!SendRequest(headers)) return FailureCode(kDavAccessDenied);
    std::string answer;
    // A failed read closes the request before returning, and running out of memory is reported
    // apart from other read failures.
    if (!ReadAll(&answer, kMaxAnswer)) {
        const uint32_t error = LastError() == ERROR_NOT_ENOUGH_MEMORY ? kDavOutOfMemory : kDavReadFault;
        CloseRequest();
        return error;
    }
    CloseRequest();
    // An empty body counts as a read failure, not as an empty listing.
    if (answer.empty()) return kDavReadFault;
    // Every parser result other than success and out of memory counts as malformed XML.
    switch (ParseMultistatus(answer.data(), answer.size(), responses)) {
    case kXmlOk:
        return 0;
    case kXmlOutOfMemory:
        return kDavOutOfMemory;
    default:
        return kDavMalformed;
    }
}

uint32_t DavClient::ListFolder(const std::wstring& path) {
    // The previous listing is dropped first, and again on failure, so NextEntry never walks stale
    // responses.
    FreeListing();
    std::string requestPath;
    if (const uint32_t error = BuildRequestPath(path, true, &requestPath)) return error;
    // Depth 1 asks for the folder and its direct children; the folder's own response is dropped
    // later by EntryFromHref.
    if (const uint32_t error = Propfind(requestPath, "1", &m_listing)) {
        FreeListing();
        return error;
    }
    // The depth is the number of leading href segments NextEntry strips to reach a child's name;
    // for example, request path "dav/" with a base path gives 1.
    m_listingDepth = ListingDepth(requestPath, !m_basePath.empty());
    return 0;
}

uint32_t DavClient::NextEntry(CeFindData* findData, bool foldersOnly) {
    // m_listingNext advances before any check, so skipped responses are never revisited and the
    // next call resumes after the entry just returned.
    while (m_listingNext < m_listing.size()) {
        const DavResponse& response = m_listing[m_listingNext++];
        const DavProps* props = FindOkProps(response);
        std::wstring href, name;
        // Responses without successful properties, with an href the parser did not accept, or with
        // an href that does not convert in the session's code page are passed over.
        if (!props || !response.hrefValid || !ToWide(response.href, m_codePage, &href)) continue;
        const HrefEntry entry = EntryFromHref(href, m_listingDepth, &name);
        // The listed folder itself, unacceptable names, and names of MAX_PATH characters or more
        // are passed over.
        if (entry == HrefEntry::kSkip || name.size() >= MAX_PATH) continue;
        // Either a trailing '/' in the href or the collection property makes the entry a folder.
        const bool folder = entry == HrefEntry::kFolder || props->collection;
        if (foldersOnly && !folder) continue;
        *findData = CeFindData{};
        FillFindData(*props, folder, findData);
        wcscpy(findData->name, name.c_str());
        return 0;
    }
    return kDavNoMoreItems;
}

void DavClient::FreeListing() {
    FreeResponses(&m_listing);
    m_listingNext = 0;
    m_listingDepth = 0;
}

uint32_t DavClient::QueryItem(const std::wstring& path, CeFindData* findData) {
    std::string requestPath;
    if (const uint32_t error = BuildRequestPath(path, false, &requestPath)) return error;
    DavResponseList responses;
    uint32_t result = Propfind(requestPath, "0", &responses);
    // A 301 or 302 answer retries the path in its collection form, with a trailing '/'; if that
    // form cannot be built, the first result stands.
    if (result == 301 || result == 302) {
        // A collection asked for without its trailing '/'.
        std::string collectionPath;
        if (BuildRequestPath(path, true, &collectionPath) == 0) result = Propfind(collectionPath, "0", &responses);
    }
    // Only a server that says so makes an item absent: a refused login, a server error or a time-out
    // must never let an upload replace a file unasked.
    if (result == 404) return 0;
    if (result) return result;
    // The incoming findData carries the source's last write time; it is saved here because the
    // server's values overwrite findData below.
    const FILETIME sourceTime = findData->lastWriteTime;
    bool locked = false;
    // With no response or no successful properties, findData keeps the source's time, the time
    // test below is false and the result is kDavExists.
    if (!responses.empty()) {
        const DavProps* props = FindOkProps(responses.front());
        if (props) {
            const bool folder = props->collection;
            findData->attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
            findData->creationTime = props->creationTime;
            findData->lastWriteTime = props->lastWriteTime;
            const uint64_t size = props->contentLength > 0 ? static_cast<uint64_t>(props->contentLength) : 0;
            findData->sizeHigh = static_cast<uint32_t>(size >> 32);
            findData->sizeLow = static_cast<uint32_t>(size);
            locked = FindLock(*props, kLockScopeExclusive, kLockTypeWrite) != nullptr;
        }
    }
    // A lock this session holds on the same request path (compared case-insensitively) is released
    // and no longer blocks; if unlocking fails, the item stays locked.
    if (locked && !m_lockToken.empty() && _stricmp(m_lockedPath.c_str(), requestPath.c_str()) == 0 &&
        UnlockItem() == 0)
        locked = false;
    if (locked) return kDavLocked;
    // With overwriteOlder, a server copy older than the source is replaced without asking. For
    // example, server 100 ticks against source 200 gives 0, while equal times give kDavExists.
    if (m_options.overwriteOlder && Ticks(findData->lastWriteTime) < Ticks(sourceTime)) return 0;
    return kDavExists;
}

// Sends a GET and hands the open request to a new stream. The caller reads through the stream and
// must pass it to CloseDavStream, which closes the request. On allocation failure the request is
// closed here.
uint32_t DavClient::OpenReadStream(const std::wstring& path, DavStream** stream) {
    *stream = nullptr;
    std::string requestPath;
    if (const uint32_t error = BuildRequestPath(path, false, &requestPath)) return error;
    if (!OpenRequest("GET", requestPath, true, RequestFlags()) || !SendRequest(std::string()))
        return FailureCode(kDavReadFault);
    *stream = new (std::nothrow) DavStream(this, false, m_options.verify);
    if (!*stream) {
        CloseRequest();
        return kDavOutOfMemory;
    }
    m_flags |= kDavFlagReading;
    return 0;
}

// Opens a PUT and starts its body; the stream writes the body and CloseDavStream finishes the
// request.
uint32_t DavClient::OpenWriteStream(const std::wstring& path, uint64_t size, DavStream** stream) {
    *stream = nullptr;
    std::string requestPath;
    if (const uint32_t error = BuildRequestPath(path, false, &requestPath)) return error;
    // Sizes above 0xFFFFFFFF bytes are refused.
    if (size > 0xFFFFFFFFull) return kDavNotSupported;
    char headers[128];
    // A zero size sends no Content-Length header. After the size check the number has at most 10
    // digits, so the longer header stays well under 128 bytes.
    if (size)
        sprintf(headers, "Content-type: application/octet-stream\r\nContent-Length: %llu\r\n",
                static_cast<unsigned long long>(size));
    else
        sprintf(headers, "Content-type: application/octet-stream\r\n");
    const DWORD secure = (Flags() & kDavFlagSecure) ? INTERNET_FLAG_SECURE : 0;
    // Uploads use kFlagsUpload, which lacks INTERNET_FLAG_RELOAD, with the secure flag added as in
    // RequestFlags.
    if (!OpenRequest("PUT", requestPath, false, kFlagsUpload | secure) || !BeginBody(headers, size))
        return FailureCode(kDavWriteFault);
    *stream = new (std::nothrow) DavStream(this, true, m_options.verify);
    if (!*stream) {
        CloseRequest();
        return kDavOutOfMemory;
    }
    m_flags |= kDavFlagWriting;
    return 0;
}

// Accepts a null stream. Upload() is read before Release because the release can delete the
// stream. An upload's request is finished only while kDavFlagWriting is set, and in every case the
// request is closed and both transfer flags are cleared.
uint32_t DavClient::CloseDavStream(DavStream* stream) {
    uint32_t result = 0;
    const bool upload = stream && stream->Upload();
    if (stream) stream->Release();
    if (upload && (m_flags & kDavFlagWriting)) {
        if (!EndRequest()) result = FailureCode(kDavWriteFault);
    }
    CloseRequest();
    m_flags &= ~(kDavFlagReading | kDavFlagWriting);
    return result;
}

// Opens, sends and closes one request without reading an answer body.
uint32_t DavClient::SimpleRequest(const char* verb, const std::string& requestPath, const std::string& headers,
                                  DWORD flags) {
    if (!OpenRequest(verb, requestPath, true, flags) || !SendRequest(headers)) return FailureCode(kDavAccessDenied);
    CloseRequest();
    return 0;
}

uint32_t DavClient::LockItem(const std::wstring& path) {
    // Indexed by lockMode: mode 2 gives 10 minutes, sent as "Timeout: Second-600". Mode 0, or a
    // value outside 1 to 3, takes no lock and succeeds.
    static const int kMinutes[] = {0, 3, 10, 30};
    if (m_options.lockMode < 1 || m_options.lockMode > 3) return 0;
    std::string requestPath;
    if (const uint32_t error = BuildRequestPath(path, false, &requestPath)) return error;
    char headers[160];
    sprintf(headers, "Timeout: Second-%d\r\nContent-Type: application/xml; charset=\"utf-8\"\r\n",
            kMinutes[m_options.lockMode] * 60);
    // The body goes without a terminating NUL: a NUL after the document element is not XML.
    if (!OpenRequest("LOCK", requestPath, true, kFlagsUpload | ((m_flags & kDavFlagSecure) ? INTERNET_FLAG_SECURE : 0)) ||
        !SendRequestWithBody(headers, kLockBody, sizeof(kLockBody) - 1))
        return FailureCode(kDavAccessDenied);
    std::string answer;
    // The answer, capped at kMaxLockAnswer, is read and the request closed before the token is
    // looked for. A failed read or an answer without a usable token counts as a refused lock.
    const bool read = ReadAll(&answer, kMaxLockAnswer);
    CloseRequest();
    const std::string token = read ? LockTokenOf(answer) : std::string();
    if (token.empty()) return kDavAccessDenied;
    // The session keeps one lock: a new one replaces the stored path and token.
    m_lockedPath = requestPath;
    m_lockToken = token;
    return 0;
}

uint32_t DavClient::UnlockItem() {
    if (m_lockToken.empty()) return kDavAccessDenied;
    // The token is sent between angle brackets, which is why LockTokenOf refuses tokens containing
    // '>' or control characters.
    const std::string headers = "Lock-Token: <" + m_lockToken + ">\r\n";
    const uint32_t error = SimpleRequest("UNLOCK", m_lockedPath, headers, RequestFlags());
    // The stored lock is cleared only on success, so a failed UNLOCK can be tried again.
    if (error) return error;
    m_lockedPath.clear();
    m_lockToken.clear();
    return 0;
}

uint32_t DavClient::MakeCollection(const std::wstring& path) {
    std::string requestPath;
    if (const uint32_t error = BuildRequestPath(path, true, &requestPath)) return error;
    if (!OpenRequest("MKCOL", requestPath, true, RequestFlags()) || !SendRequest(std::string())) {
        // A 301 answer is reported as kDavExists.
        if (HttpStatus() == 301) return kDavExists;
        return FailureCode(kDavMakeFailed);
    }
    CloseRequest();
    return 0;
}

uint32_t DavClient::DeleteItem(const std::wstring& path, bool isCollection) {
    std::string requestPath;
    if (const uint32_t error = BuildRequestPath(path, isCollection, &requestPath)) return error;
    uint32_t error = SimpleRequest("DELETE", requestPath, std::string(), RequestFlags());
    // A 301 answer to a file path is retried once with the collection form of the path.
    if (error == 301 && !isCollection) {
        // A collection named without its trailing '/'.
        if (const uint32_t built = BuildRequestPath(path, true, &requestPath)) return built;
        error = SimpleRequest("DELETE", requestPath, std::string(), RequestFlags());
    }
    return error;
}

std::wstring DavClient::Origin() const {
    std::wstring origin = m_scheme + L"://";
    origin += m_host.find(L':') != std::wstring::npos ? L"[" + m_host + L"]" : m_host;
    const bool secure = (m_flags & kDavFlagSecure) != 0;
    if (m_port != (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT))
        origin += L":" + std::to_wstring(m_port);
    return origin;
}

uint32_t DavClient::MoveItem(const std::wstring& path, const std::wstring& newName, bool isCollection,
                             bool overwrite) {
    // The new name must be a single acceptable segment, not a path.
    if (!IsAcceptableName(newName)) return kDavInvalidName;
    std::string requestPath, destinationPath;
    if (const uint32_t error = BuildRequestPath(path, isCollection, &requestPath)) return error;
    std::wstring target = path;
    while (!target.empty() && (target.back() == L'/' || target.back() == L'\\')) target.pop_back();
    const size_t slash = target.find_last_of(L"/\\");
    target = (slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1)) + newName;
    if (const uint32_t error = BuildRequestPath(target, isCollection, &destinationPath)) return error;
    // The destination names scheme, host and port only: credentials stay in the authentication.
    std::string origin;
    // Each character of the origin is narrowed to one byte for the header.
    for (wchar_t c : Origin()) origin.push_back(static_cast<char>(c));
    // The Destination header carries an absolute URL, so a '/' joins origin and path when the path
    // does not start with one.
    std::string headers = "Destination: " + origin + (destinationPath[0] == '/' ? "" : "/") + destinationPath + "\r\n";
    // Without this header the server's default applies; "F" asks the server to fail rather than
    // overwrite.
    if (!overwrite) headers += "Overwrite: F\r\n";
    return SimpleRequest("MOVE", requestPath, headers, RequestFlags());
}

// Returns an empty string when the path cannot be built; otherwise each byte of the escaped path
// becomes one wide character.
std::wstring DavClient::ItemUrl(const std::wstring& path, bool isCollection) const {
    std::string requestPath;
    if (webdav::BuildRequestPath(m_basePath, path, isCollection, m_codePage, &requestPath) == false)
        return std::wstring();
    std::wstring url = Origin();
    if (requestPath.empty() || requestPath[0] != '/') url += L'/';
    for (char c : requestPath) url.push_back(static_cast<wchar_t>(c));
    return url;
}

} // namespace webdav
