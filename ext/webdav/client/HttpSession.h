// One HTTP conversation with one server over WinInet: an Internet handle, a connection handle that is
// reused while it is fresh, and one request at a time. The blocking steps (sending, ending a request)
// run on a short-lived worker thread while the caller waits at most the time-out; a call that hangs is
// abandoned by closing its request handle, which makes WinInet give up, and the worker is left to end
// by itself - it is never killed, so no lock or heap it holds is left broken.
//
// Authentication is the session's own: after a 401 it reads the server's challenge (Digest or Basic)
// and every later request carries an Authorization header, so credentials never go into a URL and
// never to another host. Redirects are never followed: a 3xx is the request's status. Basic without
// TLS shows the password to anyone on the way: the session asks its owner once before it does that
// (SetCleartextConsent), and without a yes sends no password at all.
//
// Certificates are checked by WinInet on every request (chain, name, dates). An untrusted authority
// is accepted only when the session's owner said so with SetAcceptUntrusted; other certificate
// conditions go to the security prompt when one is set, and fail otherwise.
//
// All calls come from one thread (the host's user-interface thread).
#pragma once

#include "InternetSession.h"
#include "client/HttpAuth.h"

#include <windows.h>
#include <wininet.h>
#include <stdint.h>

#include <functional>
#include <string>

namespace webdav {

// A prompt for a certificate or authentication condition (a WinInet error code) on the request:
// ERROR_SUCCESS to send the request again (after changing the request's options), anything else to
// give up (ERROR_CANCELLED is reported as 12000).
using SecurityPrompt = std::function<DWORD(HINTERNET request, DWORD error)>;

// Asked the first time in a session that the server wants Basic credentials over a connection
// without TLS, where the password would travel in clear text: true sends them, for the rest of the
// session. `realm` is the server's name for what it protects.
using CleartextConsent = std::function<bool(const std::wstring& host, const std::wstring& realm)>;

constexpr uint32_t kHttpTimedOut = ERROR_INTERNET_TIMEOUT; // 12002: a step was abandoned
constexpr uint32_t kHttpCancelled = 12000;
// 12043: Basic credentials were not sent over a connection without TLS (no consent).
constexpr uint32_t kHttpCleartextRefused = ERROR_INTERNET_POST_IS_NON_SECURE;

class HttpSession {
  public:
    explicit HttpSession(DWORD timeoutMs = 30000);
    virtual ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    bool OpenInternet(const wchar_t* agent);
    // Keeps the open connection for the same host (any case) and port while it is fresh (used within
    // 2 x the time-out); otherwise connects anew.
    bool ConnectTo(const std::wstring& host, INTERNET_PORT port, bool secure);
    // `object` is the escaped request path ("/" is put in front when missing). The session's own
    // flags (no automatic redirect, no automatic authentication, secure for https) are added.
    bool OpenRequest(const char* verb, const std::string& object, bool acceptAll, DWORD flags);
    // Sends the request without a body; true for a 2xx status.
    bool SendRequest(const std::string& headers);
    // Sends the headers and the whole `body`, and ends the request; true for a 2xx status.
    bool SendRequestWithBody(const std::string& headers, const void* body, DWORD bodyLength);
    // Sends the headers of a request whose body of `totalLength` bytes follows through Write;
    // EndRequest finishes it and judges the status. Bodies of 4 GiB or more are refused
    // (ERROR_NOT_SUPPORTED): WinInet states a streamed body's length in 32 bits.
    bool BeginBody(const std::string& headers, uint64_t totalLength);
    bool EndRequest();
    // One read or write on the open request.
    bool Read(void* buffer, DWORD size, DWORD* read);
    bool Write(const void* buffer, DWORD size, DWORD* written);
    // Reads the whole answer, at most `limit` bytes.
    bool ReadAll(std::string* bytes, size_t limit);
    bool QueryHeader(DWORD query, std::string* value, DWORD index = 0);

    void CloseRequest();
    void CloseAll();

    // Runs a blocking call on a worker while the caller waits at most the time-out (+100 ms). On
    // expiry the request handle is closed and the result is kHttpTimedOut; the worker ends on its own.
    DWORD RunGuarded(std::function<BOOL(HINTERNET request)> call);

    void SetCredentials(const std::wstring& user, const std::wstring& password);
    // Without a consent hook Basic credentials go only over TLS. The answer holds until CloseAll or
    // a connection to another host or port.
    void SetCleartextConsent(CleartextConsent consent) { m_cleartextConsent = std::move(consent); }
    void SetAcceptUntrusted(bool accept) { m_acceptUntrusted = accept; }
    bool AcceptUntrusted() const { return m_acceptUntrusted; }
    void SetSecurityPrompt(SecurityPrompt prompt) { m_prompt = std::move(prompt); }
    void SetTimeout(DWORD timeoutMs) { m_timeout = timeoutMs; }
    DWORD Timeout() const { return m_timeout; }

    HINTERNET Request() const { return m_request; }
    bool Connected() const { return m_connection != nullptr; }
    uint32_t LastError() const { return m_lastError; }
    uint32_t HttpStatus() const { return m_httpStatus; }
    const std::wstring& StatusText() const { return m_statusText; }
    int64_t ContentLength() const { return m_contentLength; }
    // The status when it is 301 or more, else the last error, else `fallback`.
    uint32_t FailureCode(uint32_t fallback) const;

  protected:
    void SetLastErrorCode(uint32_t error) { m_lastError = error; }

  private:
    enum class SendMode { kNoBody, kWholeBody, kBeginBody };
    bool Send(const std::string& headers, const void* body, DWORD bodyLength, uint64_t totalLength, SendMode mode);
    bool JudgeStatus();
    bool AddAuthorization();
    bool MaySendInClear();
    bool OpenHandle();
    bool TakeChallenge();
    bool Fresh() const;

    common::InternetSession m_internet;
    HINTERNET m_connection = nullptr;
    HINTERNET m_request = nullptr;
    int64_t m_contentLength = -1;
    DWORD m_timeout;
    DWORD m_lastActivity = 0;
    std::wstring m_host;
    INTERNET_PORT m_port = 80;
    bool m_secure = false;
    uint32_t m_lastError = 0;
    uint32_t m_httpStatus = 0;
    std::wstring m_statusText;

    std::string m_verb, m_object;
    DWORD m_requestFlags = 0;
    bool m_acceptAll = true;
    std::string m_user, m_password; // UTF-8
    AuthChallenge m_challenge;
    uint32_t m_nonceCount = 0;
    bool m_acceptUntrusted = false;
    SecurityPrompt m_prompt;
    CleartextConsent m_cleartextConsent;
    enum class Cleartext { kUnasked, kAllowed, kRefused } m_cleartext = Cleartext::kUnasked;
};

} // namespace webdav
