// A WebDAV session with one server: its address and credentials, the code page of names on the wire,
// the listing of the last PROPFIND, the one lock it holds, and the requests that list, inspect,
// transfer, create, delete, rename and lock items. Paths given to it are item paths below the URL's
// path, '\' or '/' separated.
//
// Results are 0 or a code: an HTTP status of 301 or more, unchanged; a platform or WinInet error; or
// one of the fixed codes below.
#pragma once

#include "client/HttpSession.h"
#include "multistatus/Multistatus.h"

#include "vshell/Folder.h"
#include "vshell/Types.h"

#include <stdint.h>

#include <memory>
#include <string>

namespace webdav {

constexpr uint32_t kDavAccessDenied = 5;     // a request failed with no other code
constexpr uint32_t kDavOutOfMemory = 8;
constexpr uint32_t kDavVerifyFailed = 13;    // the CRC-32 of a second reading differs
constexpr uint32_t kDavWriteFault = 29;      // finishing an upload failed
constexpr uint32_t kDavReadFault = 30;       // reading an answer failed
constexpr uint32_t kDavNotSupported = 50;
constexpr uint32_t kDavExists = 80;          // the target exists
constexpr uint32_t kDavMakeFailed = 82;      // making a collection failed
constexpr uint32_t kDavInvalidName = 123;    // a name that cannot be put into a request
constexpr uint32_t kDavPathTooLong = 206;
constexpr uint32_t kDavLocked = 212;         // the target is locked by someone else
constexpr uint32_t kDavNoMoreItems = 259;
constexpr uint32_t kDavNoConnection = 1232;
constexpr uint32_t kDavMalformed = 1629;     // the PROPFIND answer is not well-formed XML

constexpr uint32_t kDavFlagSecure = 0x80;
constexpr uint32_t kDavFlagReading = 0x1;
constexpr uint32_t kDavFlagWriting = 0x2;

// The options of the extension the requests depend on.
struct DavClientOptions {
    bool overwriteOlder = false; // "Do not prompt for newer files"
    int lockMode = 0;            // 0 none, 1 3 min., 2 10 min., 3 30 min.
    bool verify = false;         // either verification option
};

class DavClient;

// A GET or PUT in progress, as a ShellStream. Seek and Tell are not offered.
class DavStream final : public ShellStream {
  public:
    DavStream(DavClient* client, bool upload, bool verify) : m_client(client), m_upload(upload), m_verify(verify) {}
    ULONG AddRef() override;
    ULONG Release() override;
    uint32_t Read(void* buffer, uint32_t bytes) override;
    uint32_t Write(const void* buffer, uint32_t bytes) override;
    int64_t Seek(int64_t) override { return -1; }
    int64_t Tell() override { return -1; }
    HANDLE GetHandle() override;
    uint32_t GetLastError() override;

    uint32_t Crc() const { return m_crc; }
    bool Upload() const { return m_upload; }
    DavClient* Client() const { return m_client; }

  private:
    DavClient* m_client;
    volatile LONG m_references = 1;
    bool m_upload;
    bool m_verify;
    uint32_t m_crc = 0;
};

class DavClient : public HttpSession {
  public:
    DavClient();
    ~DavClient() override;

    // The stored session: URL ("http://" by default), and user name and password that override
    // those of the URL when not empty.
    void SetUrl(const std::wstring& url) { m_url = url; }
    void SetUser(const std::wstring& user, const std::wstring& password);
    void SetCodePage(uint32_t codePage) { m_codePage = codePage; }
    void SetOptions(const DavClientOptions& options) { m_options = options; }
    const std::wstring& Url() const { return m_url; }
    uint32_t Flags() const { return m_flags; }
    const std::wstring& BasePath() const { return m_basePath; }

    uint32_t DavConnect();
    uint32_t BuildRequestPath(const std::wstring& path, bool isCollection, std::string* out) const;

    uint32_t ListFolder(const std::wstring& path);
    // The next entry of the listing; kDavNoMoreItems at the end.
    uint32_t NextEntry(CeFindData* findData, bool foldersOnly);
    void FreeListing();
    // Before writing: 0 when the item does not exist (or may be overwritten without asking), 80 when
    // it exists (findData then describes it), 212 when it is locked by someone else, or the failure
    // of the check itself.
    uint32_t QueryItem(const std::wstring& path, CeFindData* findData);

    uint32_t OpenReadStream(const std::wstring& path, DavStream** stream);
    uint32_t OpenWriteStream(const std::wstring& path, uint64_t size, DavStream** stream);
    uint32_t CloseDavStream(DavStream* stream);

    uint32_t LockItem(const std::wstring& path);
    uint32_t UnlockItem();
    const std::string& LockToken() const { return m_lockToken; }
    uint32_t MakeCollection(const std::wstring& path);
    uint32_t DeleteItem(const std::wstring& path, bool isCollection);
    uint32_t MoveItem(const std::wstring& path, const std::wstring& newName, bool isCollection, bool overwrite);
    // The item's address for showing: scheme, host, port and request path; never credentials.
    std::wstring ItemUrl(const std::wstring& path, bool isCollection) const;

  private:
    uint32_t Propfind(const std::string& requestPath, const char* depth, DavResponseList* responses);
    uint32_t SimpleRequest(const char* verb, const std::string& requestPath, const std::string& headers,
                           DWORD flags);
    DWORD RequestFlags() const;
    std::wstring Origin() const;

    std::wstring m_url = L"http://";
    std::wstring m_user, m_password;
    std::wstring m_scheme, m_host;
    INTERNET_PORT m_port = 0;
    std::wstring m_basePath;
    uint32_t m_flags = 0;
    uint32_t m_codePage = 65001;
    DavClientOptions m_options;
    std::string m_lockedPath;
    std::string m_lockToken;
    DavResponseList m_listing;
    size_t m_listingNext = 0;
    int m_listingDepth = 0;
};

} // namespace webdav
