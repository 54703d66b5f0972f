/*
 * Runs one HTTP request at a time over WinInet and does its own authentication and time-out
 * handling. OpenRequest reconnects when the connection is stale and opens a request handle. Send,
 * SendRequestWithBody and BeginBody/Write/EndRequest send it, each blocking WinInet call running
 * through RunGuarded on a worker thread. JudgeStatus records the status and content length. A 401
 * goes to TakeChallenge, then OpenHandle builds a new handle carrying an Authorization header from
 * AddAuthorization. Read, ReadAll and QueryHeader then work on the same m_request, and the
 * m_lastActivity time they update decides whether the connection counts as fresh.
 */
#include "client/HttpSession.h"

#include <stdio.h>

#include <memory>

namespace webdav {
namespace {

// The state a guarded call shares with its worker: it outlives the caller's wait when the call is
// abandoned, and the last of the two to finish frees it.
struct GuardedCall {
    // The call and the request handle it runs on are kept here, so they stay valid on the worker
    // even after the caller has stopped waiting.
    std::function<BOOL(HINTERNET)> call;
    HINTERNET request;
    BOOL result = FALSE;
    DWORD error = 0;
    // One reference belongs to the caller and one to the worker. Whichever Release drops the count
    // to zero deletes the object.
    volatile LONG references = 2;

    void Release() {
        if (InterlockedDecrement(&references) == 0) delete this;
    }
    static DWORD WINAPI Main(void* argument) {
        auto* self = static_cast<GuardedCall*>(argument);
        self->result = self->call(self->request);
        // GetLastError is read on the worker itself, because the last error is kept per thread.
        self->error = self->result ? 0 : GetLastError();
        self->Release();
        return 0;
    }
};

// Measures the size first, then converts. Empty or unconvertible text gives an empty string.
std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                            nullptr);
    return out;
}

// These are the errors Send may hand to the security prompt, once per send.
bool IsSecurityCondition(DWORD error) {
    switch (error) {
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:   // 12037
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:     // 12038
    case ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR:  // 12039
    case ERROR_INTERNET_MIXED_SECURITY:          // 12041
    case ERROR_INTERNET_INVALID_CA:              // 12045
    case ERROR_INTERNET_POST_IS_NON_SECURE:      // 12050 (12055-12057: certificate errors, revocation)
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_CERT_NO_REV:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SEC_CERT_REVOKED:        // 12170
    case 12168:                                  // ERROR_INTERNET_SEC_CERT_WEAK_SIGNATURE
        return true;
    default:
        return false;
    }
}

// Mixes the performance counter, the thread id and the tick count into 24 hex digits, used as the
// Digest cnonce.
std::string RandomText() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    char text[40];
    sprintf(text, "%08lx%08lx%08lx", static_cast<unsigned long>(counter.LowPart),
            static_cast<unsigned long>(GetCurrentThreadId() * 2654435761u),
            static_cast<unsigned long>(GetTickCount() ^ counter.HighPart));
    return text;
}

} // namespace

// The same time-out is given to the Internet session and used for every guarded wait.
HttpSession::HttpSession(DWORD timeoutMs) : m_internet(timeoutMs, L"VWebDav"), m_timeout(timeoutMs) {}

HttpSession::~HttpSession() { CloseAll(); }

// Reuses an open Internet session. On failure a zero last error is reported as
// ERROR_INTERNET_CANNOT_CONNECT.
bool HttpSession::OpenInternet(const wchar_t*) {
    if (m_internet.Session()) return true;
    if (!m_internet.Connect(false)) {
        m_lastError = GetLastError() ? GetLastError() : ERROR_INTERNET_CANNOT_CONNECT;
        return false;
    }
    return true;
}

// Unsigned subtraction stays correct across GetTickCount wrapping. With a 30000 ms time-out, the
// connection is reused for 60000 ms after the last activity.
bool HttpSession::Fresh() const { return GetTickCount() - m_lastActivity <= 2 * m_timeout; }

bool HttpSession::ConnectTo(const std::wstring& host, INTERNET_PORT port, bool secure) {
    // An existing connection is reused only when the host, port and TLS setting all match and it
    // is still fresh.
    if (m_connection && _wcsicmp(host.c_str(), m_host.c_str()) == 0 && port == m_port && secure == m_secure &&
        Fresh())
        return true;
    // What the owner said about clear-text passwords was said about that server.
    if (_wcsicmp(host.c_str(), m_host.c_str()) != 0 || port != m_port) m_cleartext = Cleartext::kUnasked;
    // The open request is closed before the connection it belongs to.
    CloseRequest();
    if (m_connection) InternetCloseHandle(m_connection);
    m_connection = nullptr;
    if (!OpenInternet(L"VWebDav")) return false;
    // The session authenticates by itself: WinInet gets no user name or password.
    m_connection = InternetConnectW(m_internet.Session(), host.c_str(), port, nullptr, nullptr,
                                    INTERNET_SERVICE_HTTP, 0, 0);
    // The Internet session is closed as well, so the next attempt starts from a fresh one.
    if (!m_connection) {
        m_lastError = GetLastError();
        m_internet.Close();
        return false;
    }
    // The same time-out is set for connecting, receiving and sending on the connection handle.
    DWORD timeout = m_timeout;
    InternetSetOptionW(m_connection, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout));
    InternetSetOptionW(m_connection, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
    InternetSetOptionW(m_connection, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof(timeout));
    // The target is recorded only after success. After a failure the old host stays, and
    // OpenRequest reconnects to it.
    m_host = host;
    m_port = port;
    m_secure = secure;
    m_lastActivity = GetTickCount();
    return true;
}

// Credentials are kept as UTF-8. The challenge and count are cleared, so requests go without
// Authorization until the next 401.
void HttpSession::SetCredentials(const std::wstring& user, const std::wstring& password) {
    m_user = Utf8(user);
    m_password = Utf8(password);
    m_challenge = AuthChallenge();
    m_nonceCount = 0;
}

bool HttpSession::OpenRequest(const char* verb, const std::string& object, bool acceptAll, DWORD flags) {
    // The previous request's results are cleared, so nothing from it is reported for this one.
    m_lastError = 0;
    m_httpStatus = 0;
    m_statusText.clear();
    CloseRequest();
    // A missing or stale connection is rebuilt to the last host. With no host ever set, the call
    // fails with ERROR_INTERNET_CANNOT_CONNECT.
    if (!m_connection || !Fresh()) {
        const std::wstring host = m_host;
        if (m_connection) InternetCloseHandle(m_connection);
        m_connection = nullptr;
        if (host.empty() || !ConnectTo(host, m_port, m_secure)) {
            if (!m_lastError) m_lastError = ERROR_INTERNET_CANNOT_CONNECT;
            return false;
        }
    }
    m_verb = verb;
    // For example, "a/b" becomes "/a/b". Digest also hashes this exact form as its uri.
    m_object = object.empty() || object[0] != '/' ? "/" + object : object;
    m_requestFlags = flags | INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_NO_COOKIES |
                     INTERNET_FLAG_NO_UI;
    // Port 443 turns TLS on even when `secure` was not set.
    if (m_secure || m_port == INTERNET_DEFAULT_HTTPS_PORT) m_requestFlags |= INTERNET_FLAG_SECURE;
    m_acceptAll = acceptAll;
    if (!OpenHandle()) return false;
    m_lastActivity = GetTickCount();
    return true;
}

// A fresh request handle for the current verb and object, with the session's security setting and,
// once a challenge is known, its Authorization header. A request answered with 401 is sent again on
// a new handle: reusing the answered one fails with some servers over TLS.
bool HttpSession::OpenHandle() {
    CloseRequest();
    // The accept list is given only when acceptAll is set.
    const char* accept[] = {"*/*", nullptr};
    m_request = HttpOpenRequestA(m_connection, m_verb.c_str(), m_object.c_str(), "HTTP/1.1", nullptr,
                                 m_acceptAll ? accept : nullptr, m_requestFlags, 0);
    if (!m_request) {
        m_lastError = GetLastError();
        return false;
    }
    // Only an unknown certificate authority is waived. Every other certificate check stays on.
    if (m_acceptUntrusted) {
        DWORD security = 0, size = sizeof(security);
        InternetQueryOptionW(m_request, INTERNET_OPTION_SECURITY_FLAGS, &security, &size);
        security |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
        InternetSetOptionW(m_request, INTERNET_OPTION_SECURITY_FLAGS, &security, sizeof(security));
    }
    // A failed header add closes nothing here. Send or the caller handles the error.
    if (m_challenge.scheme != AuthChallenge::kNone && !AddAuthorization()) return false;
    return true;
}

// Basic over a request without TLS: asks the owner the first time in the session.
bool HttpSession::MaySendInClear() {
    // The owner is asked at most once. The answer is kept in m_cleartext until CloseAll or a
    // connection to another host or port.
    if (m_cleartext == Cleartext::kUnasked) {
        const int size = MultiByteToWideChar(CP_UTF8, 0, m_challenge.realm.data(),
                                             static_cast<int>(m_challenge.realm.size()), nullptr, 0);
        std::wstring realm(size > 0 ? size : 0, L'\0');
        if (size > 0)
            MultiByteToWideChar(CP_UTF8, 0, m_challenge.realm.data(),
                                static_cast<int>(m_challenge.realm.size()), realm.data(), size);
        // The server's text is shown to the user: no control characters that could change the question.
        for (wchar_t& c : realm)
            if (c < 0x20 || c == 0x7F) c = L'?';
        // With no consent hook set, the answer is always no.
        const bool allowed = m_cleartextConsent && m_cleartextConsent(m_host, realm);
        m_cleartext = allowed ? Cleartext::kAllowed : Cleartext::kRefused;
    }
    return m_cleartext == Cleartext::kAllowed;
}

bool HttpSession::AddAuthorization() {
    std::string value;
    if (m_challenge.scheme == AuthChallenge::kBasic && !(m_requestFlags & INTERNET_FLAG_SECURE) &&
        !MaySendInClear()) {
        // The request fails as the refusal, not as the 401 that asked for the password.
        m_lastError = kHttpCleartextRefused;
        // The status is cleared because FailureCode prefers a status of 301 or more. Otherwise the
        // old 401 would be reported instead of kHttpCleartextRefused.
        m_httpStatus = 0;
        m_statusText.clear();
        CloseRequest();
        return false;
    }
    if (m_challenge.scheme == AuthChallenge::kBasic) {
        value = BasicAuthorization(m_user, m_password);
        ++m_nonceCount; // counts uses: a second 401 for the same realm means the password is wrong
    } else {
        // The count is raised before use, so the first request with a nonce sends nc=00000001.
        // Each request gets a new cnonce.
        value = DigestAuthorization(m_challenge, m_user, m_password, m_verb, m_object, ++m_nonceCount, RandomText());
    }
    // REPLACE makes sure the handle carries a single Authorization header.
    const std::string header = "Authorization: " + value + "\r\n";
    if (!HttpAddRequestHeadersA(m_request, header.c_str(), static_cast<DWORD>(header.size()),
                                HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE)) {
        m_lastError = GetLastError();
        return false;
    }
    return true;
}

// After a 401: takes the server's challenge. False when there is nothing to answer it with, or when
// the same challenge was already answered (the credentials are wrong).
bool HttpSession::TakeChallenge() {
    // Without a user name no challenge is taken, and the 401 stands as the result.
    if (m_user.empty()) return false;
    std::string all, value;
    // Reads at most 8 WWW-Authenticate values by index and joins them with '\n' for
    // ParseChallenges.
    for (DWORD index = 0; index < 8 && QueryHeader(HTTP_QUERY_WWW_AUTHENTICATE, &value, index); ++index)
        all += value + "\n";
    const AuthChallenge challenge = ParseChallenges(all);
    if (challenge.scheme == AuthChallenge::kNone) return false;
    // Our answer to this realm was refused: only a stale Digest nonce (the password was right) is
    // worth another try.
    const bool refused = m_nonceCount > 0 && m_challenge.scheme == challenge.scheme &&
                         m_challenge.realm == challenge.realm &&
                         !(challenge.scheme == AuthChallenge::kDigest && challenge.stale);
    if (refused) return false;
    m_challenge = challenge;
    // The count restarts, so the first request with the new challenge sends nc=00000001.
    m_nonceCount = 0;
    return true;
}

DWORD HttpSession::RunGuarded(std::function<BOOL(HINTERNET)> call) {
    // Running out of memory returns an error code instead of throwing.
    auto* guarded = new (std::nothrow) GuardedCall;
    if (!guarded) return ERROR_NOT_ENOUGH_MEMORY;
    guarded->call = std::move(call);
    // The worker gets the handle as it is now. A later close through m_request is what unblocks
    // it.
    guarded->request = m_request;
    HANDLE thread = CreateThread(nullptr, 0, &GuardedCall::Main, guarded, 0, nullptr);
    // The worker never started, so its reference is never released and the state is deleted here
    // directly.
    if (!thread) {
        const DWORD error = GetLastError();
        delete guarded;
        return error;
    }
    // 100 ms is added so that WinInet's own time-out can usually report first.
    DWORD wait = WaitForSingleObject(thread, m_timeout + 100);
    if (wait == WAIT_TIMEOUT) {
        // Closing the handle is the one way to end a hanging WinInet call; the worker is left to
        // finish and free the shared state (it may take until the receive time-out).
        if (m_request) InternetCloseHandle(m_request);
        m_request = nullptr;
        // Waits up to half the time-out more. If the worker is still stuck, the connection is
        // closed too, and the next OpenRequest reconnects.
        wait = WaitForSingleObject(thread, m_timeout / 2);
        if (wait == WAIT_TIMEOUT && m_connection) {
            InternetCloseHandle(m_connection);
            m_connection = nullptr;
        }
        CloseHandle(thread);
        // Drops the caller's reference. The worker frees the state if it finishes later.
        guarded->Release();
        m_lastActivity = GetTickCount();
        return kHttpTimedOut;
    }
    CloseHandle(thread);
    // A failed call that left no error code is reported as ERROR_INTERNET_INTERNAL_ERROR, so a
    // failure is never 0.
    const DWORD result = guarded->result ? 0 : (guarded->error ? guarded->error : ERROR_INTERNET_INTERNAL_ERROR);
    guarded->Release();
    m_lastActivity = GetTickCount();
    return result;
}

bool HttpSession::Send(const std::string& headers, const void* body, DWORD bodyLength, uint64_t totalLength,
                       SendMode mode) {
    if (!m_request) {
        if (!m_lastError) m_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    // kNoBody sends headers only, kWholeBody sends and ends the request, and kBeginBody sends the
    // headers and leaves the body to Write. Only kBeginBody states totalLength as the body size.
    const bool withBody = mode != SendMode::kNoBody;
    const bool end = mode != SendMode::kBeginBody;
    const DWORD total = static_cast<DWORD>(mode == SendMode::kBeginBody ? totalLength : bodyLength);
    // The worker gets its own copies: an abandoned call may still run after this function returned.
    const std::string headerCopy = headers;
    const std::string bodyCopy = body ? std::string(static_cast<const char*>(body), bodyLength) : std::string();
    bool prompted = false;
    // At most four sends: up to three resends after a 401 with a new challenge, or one resend
    // after the security prompt agrees.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD error;
        if (!withBody) {
            error = RunGuarded([headerCopy](HINTERNET request) {
                return HttpSendRequestA(request, headerCopy.empty() ? nullptr : headerCopy.c_str(),
                                        static_cast<DWORD>(headerCopy.size()), nullptr, 0);
            });
        } else {
            error = RunGuarded([headerCopy, bodyCopy, total](HINTERNET request) {
                INTERNET_BUFFERSA buffers{};
                buffers.dwStructSize = sizeof(buffers);
                buffers.lpcszHeader = headerCopy.empty() ? nullptr : headerCopy.c_str();
                buffers.dwHeadersLength = static_cast<DWORD>(headerCopy.size());
                buffers.lpvBuffer = bodyCopy.empty() ? nullptr : const_cast<char*>(bodyCopy.data());
                buffers.dwBufferLength = static_cast<DWORD>(bodyCopy.size());
                buffers.dwBufferTotal = total;
                return HttpSendRequestExA(request, &buffers, nullptr, 0, 0);
            });
            // HttpEndRequest runs only after HttpSendRequestEx succeeded and only when no streamed
            // body follows.
            if (error == 0 && end) error = RunGuarded([](HINTERNET request) { return HttpEndRequestA(request, nullptr, 0, 0); });
        }
        if (error == 0) {
            if (withBody && !end) return true; // the body follows; EndRequest judges the status
            if (JudgeStatus()) return true;
            // A 401 whose challenge can be answered is sent again on a new handle that carries the
            // Authorization header.
            if (m_httpStatus == 401 && attempt < 3 && TakeChallenge()) {
                if (OpenHandle()) continue;
                return false;
            }
            CloseRequest();
            return false;
        }
        m_lastError = error;
        // The prompt is offered once per Send and needs a live request handle. A timed-out call
        // has already closed it.
        if (IsSecurityCondition(error) && !prompted && m_prompt && m_request) {
            prompted = true;
            const DWORD answer = m_prompt(m_request, error);
            // The same handle, with whatever options the prompt changed, is sent again.
            if (answer == ERROR_SUCCESS) continue;
            m_lastError = kHttpCancelled;
        }
        CloseRequest();
        return false;
    }
    // Reached when every attempt was used up by a 401 or a prompt.
    CloseRequest();
    return false;
}

bool HttpSession::SendRequest(const std::string& headers) {
    return Send(headers, nullptr, 0, 0, SendMode::kNoBody);
}

bool HttpSession::SendRequestWithBody(const std::string& headers, const void* body, DWORD bodyLength) {
    return Send(headers, body, bodyLength, bodyLength, SendMode::kWholeBody);
}

bool HttpSession::BeginBody(const std::string& headers, uint64_t totalLength) {
    // Checked before anything is sent. For example, a length of 0x100000000 bytes is refused.
    if (totalLength > 0xFFFFFFFFull) {
        m_lastError = ERROR_NOT_SUPPORTED;
        CloseRequest();
        return false;
    }
    return Send(headers, nullptr, 0, totalLength, SendMode::kBeginBody);
}

bool HttpSession::EndRequest() {
    if (!m_request) {
        if (!m_lastError) m_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    const DWORD error = RunGuarded([](HINTERNET request) { return HttpEndRequestA(request, nullptr, 0, 0); });
    if (error) {
        m_lastError = error;
        CloseRequest();
        return false;
    }
    // A 2xx status is success. Other statuses close the request and return false.
    if (JudgeStatus()) return true;
    // A streamed body cannot be sent again; the challenge is kept for the next request.
    if (m_httpStatus == 401) TakeChallenge();
    CloseRequest();
    return false;
}

bool HttpSession::JudgeStatus() {
    DWORD status = 0, size = sizeof(status);
    // The status is read as a number. A failure here keeps WinInet's error and leaves m_httpStatus
    // unchanged.
    if (!HttpQueryInfoA(m_request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        m_lastError = GetLastError();
        return false;
    }
    m_httpStatus = status;
    if (status >= 200 && status < 300) {
        std::string length;
        // -1 means the length is unknown. It stays -1 when the header is missing, not all digits,
        // or too large.
        m_contentLength = -1;
        if (QueryHeader(HTTP_QUERY_CONTENT_LENGTH, &length)) {
            int64_t value = 0;
            bool digits = !length.empty();
            for (char c : length) {
                // The check stops before value * 10 + 9 could exceed INT64_MAX. "123" gives 123,
                // while "12a" gives -1.
                if (c < '0' || c > '9' || value > (INT64_MAX - 9) / 10) {
                    digits = false;
                    break;
                }
                value = value * 10 + (c - '0');
            }
            if (digits) m_contentLength = value;
        }
        // The receive time-out is set again on the request for reading the answer body.
        DWORD timeout = m_timeout;
        InternetSetOptionW(m_request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
        return true;
    }
    wchar_t text[128] = {};
    // The size is in bytes, and one wchar_t is kept back so the text always ends in NUL. Text that
    // does not fit leaves m_statusText empty.
    DWORD textSize = sizeof(text) - sizeof(wchar_t);
    if (HttpQueryInfoW(m_request, HTTP_QUERY_STATUS_TEXT, text, &textSize, nullptr)) m_statusText = text;
    return false;
}

bool HttpSession::QueryHeader(DWORD query, std::string* value, DWORD index) {
    value->clear();
    char buffer[2048];
    // One byte is kept back, so a header value can be at most 2047 bytes. `at` lets the caller
    // pick the nth instance of a repeated header.
    DWORD size = sizeof(buffer) - 1;
    DWORD at = index;
    if (!m_request || !HttpQueryInfoA(m_request, query, buffer, &size, &at)) return false;
    value->assign(buffer, size);
    return true;
}

bool HttpSession::Read(void* buffer, DWORD size, DWORD* read) {
    *read = 0;
    if (!m_request) {
        m_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    // Success with zero bytes read means the answer has ended, and ReadAll relies on this.
    if (!InternetReadFile(m_request, buffer, size, read)) {
        m_lastError = GetLastError();
        return false;
    }
    // Each successful read or write counts as activity, which keeps the connection fresh.
    m_lastActivity = GetTickCount();
    return true;
}

bool HttpSession::Write(const void* buffer, DWORD size, DWORD* written) {
    *written = 0;
    if (!m_request) {
        m_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    if (!InternetWriteFile(m_request, buffer, size, written)) {
        m_lastError = GetLastError();
        return false;
    }
    m_lastActivity = GetTickCount();
    return true;
}

// Grows the buffer 64 KiB at a time and fails once the bytes held reach `limit` before the end is
// seen. With a limit of 100, a 200-byte answer fails with ERROR_NOT_ENOUGH_MEMORY.
bool HttpSession::ReadAll(std::string* bytes, size_t limit) {
    bytes->clear();
    const DWORD kChunk = 65536;
    for (;;) {
        const size_t at = bytes->size();
        if (at >= limit) {
            m_lastError = ERROR_NOT_ENOUGH_MEMORY;
            return false;
        }
        try {
            bytes->resize(at + kChunk);
        } catch (const std::bad_alloc&) {
            m_lastError = ERROR_NOT_ENOUGH_MEMORY;
            return false;
        }
        DWORD read = 0;
        if (!Read(bytes->data() + at, kChunk, &read)) {
            // On a read error the buffer keeps only the bytes read before it.
            bytes->resize(at);
            return false;
        }
        bytes->resize(at + read);
        // Only a zero-byte read ends the loop with success.
        if (read == 0) return true;
    }
}

void HttpSession::CloseRequest() {
    if (m_request) InternetCloseHandle(m_request);
    m_request = nullptr;
}

// Handles are closed child first: the request, then the connection, then the Internet session.
void HttpSession::CloseAll() {
    m_cleartext = Cleartext::kUnasked; // the session ends
    CloseRequest();
    if (m_connection) InternetCloseHandle(m_connection);
    m_connection = nullptr;
    m_internet.Close();
}

// For example, status 404 gives 404. Status 200 with last error 12002 gives 12002, and status 0
// with no error gives `fallback`.
uint32_t HttpSession::FailureCode(uint32_t fallback) const {
    if (m_httpStatus >= 301) return m_httpStatus;
    if (m_lastError) return m_lastError;
    return fallback;
}

} // namespace webdav
