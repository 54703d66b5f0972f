// Internet access through the device's connection manager: connect (asking the user when a callback
// is set), then open URLs. One connection-manager connection serves the whole module and outlives
// sessions; it is dropped when the network changes or it is no longer connected.
#pragma once

#include "handles/UniqueHandle.h"
#include "vshell/Folder.h"

#include <wininet.h>
#include <string>

namespace common {

// Connection types, from HKLM\System\State\Connections.
enum ConnectionType { kNoConnection = 0, kUsbConnection = 1, kCellularConnection = 2, kNetworkConnection = 3,
                      kOtherConnection = 4 };
ConnectionType CurrentConnectionType(std::wstring* description);

// Asked before dialling (event kAskDial) and told about the connection (kCellular, kNewConnection with
// its description); an answer of 0 refuses.
enum ConnectionEvent { kAskDial = 0, kCellular = 1, kNewConnection = 2 };
typedef int (*ConnectionCallback)(ConnectionEvent event, const wchar_t* description, void* userData);

// WinInet's sessions, connections and requests.
struct InternetHandleTraits {
    using Handle = HINTERNET;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle handle) noexcept { InternetCloseHandle(handle); }
};
using UniqueInternetHandle = platform::UniqueHandle<InternetHandleTraits>;

class InternetSession {
public:
    explicit InternetSession(DWORD timeoutMs = 30000, const wchar_t* userAgent = nullptr);
    ~InternetSession() { Close(); }
    InternetSession(const InternetSession&) = delete;
    InternetSession& operator=(const InternetSession&) = delete;

    void SetCallback(ConnectionCallback callback, void* userData);
    // Makes sure the device is connected and the session is open.
    bool Connect(bool callbackAllowed);
    // Opens a URL (connecting first when needed); the response is never cached. Null on failure
    // (GetLastError tells why).
    HINTERNET OpenUrl(const wchar_t* url, const wchar_t* headers, DWORD headersLength, DWORD flags);
    void Close();
    HINTERNET Session() const { return m_session.Get(); }
    // Hands the open request to the caller (who closes it).
    HINTERNET DetachRequest() { return m_request.Detach(); }

private:
    UniqueInternetHandle m_session;
    UniqueInternetHandle m_request;
    DWORD m_timeout;
    std::wstring m_userAgent;
    ConnectionCallback m_callback = nullptr;
    void* m_userData = nullptr;
    DWORD m_lastRequestTick = 0;
};

constexpr HRESULT kUrlOutOfMemory = static_cast<HRESULT>(0x80070008);
constexpr HRESULT kUrlNoConnection = static_cast<HRESULT>(0x800708CA);
constexpr HRESULT kUrlNotFound = static_cast<HRESULT>(0x80070002); // the server answered with an error

// A read-only stream over the response to `url` (a session with `timeoutMs`); the stream owns the
// session. kUrlOutOfMemory, kUrlNoConnection when there is no connection or no response, kUrlNotFound
// when the server answers with an HTTP error.
HRESULT OpenUrlStream(ShellStream** stream, const wchar_t* url, DWORD timeoutMs);

} // namespace common
