// Internet sessions over the connection manager and WinInet.
#include "InternetSession.h"
#include "Registry.h"
#include "connmgr/ConnectionManager.h"

namespace common {
namespace {

// The address whose network decides which connection the device needs; nothing is sent to it.
constexpr wchar_t kProbeUrl[] = L"http://www.example.com/";
constexpr DWORD kMinimumDialTimeout = 25000;

// The connection-manager connection the whole module shares, and its guard: sessions may be used on
// more than one thread (the image loader works in the background).
struct SharedConnection {
    HANDLE handle = nullptr;
    GUID network{};
} g_connection;
// Re-entrant: a connection callback may itself open a session.
CRITICAL_SECTION* ConnectionLock() {
    static CRITICAL_SECTION* lock = [] {
        auto* made = new CRITICAL_SECTION;
        InitializeCriticalSection(made);
        return made;
    }();
    return lock;
}

struct ConnectionGuard {
    ConnectionGuard() { EnterCriticalSection(ConnectionLock()); }
    ~ConnectionGuard() { LeaveCriticalSection(ConnectionLock()); }
};

void DropConnection() {
    if (g_connection.handle) platform::ReleaseConnection(g_connection.handle);
    g_connection.handle = nullptr;
}

DWORD CountOf(const wchar_t* key) {
    DWORD count = 0;
    ReadDwordValue(HKEY_LOCAL_MACHINE, key, L"Count", &count);
    return count;
}

bool ConnectionStateKept() {
    return RegistryKey(HKEY_LOCAL_MACHINE, L"System\\State\\Connections").Open(nullptr, false);
}

// Waits up to `ms` in 250 ms steps for a connection type to be known; at once when the platform keeps
// no connection state (there is nothing to wait for).
ConnectionType WaitForType(DWORD ms, std::wstring* description) {
    if (!ConnectionStateKept()) return CurrentConnectionType(description);
    for (DWORD waited = 0;; waited += 250) {
        ConnectionType type = CurrentConnectionType(description);
        if (type != kNoConnection || waited >= ms) return type;
        Sleep(250);
    }
}

} // namespace

ConnectionType CurrentConnectionType(std::wstring* description) {
    if (description) description->clear();
    constexpr wchar_t kRoot[] = L"System\\State\\Connections";
    if (CountOf(kRoot) == 0) return kNoConnection;
    if (CountOf(L"System\\State\\Connections\\Desktop")) return kUsbConnection;
    wchar_t text[256] = L"";
    if (CountOf(L"System\\State\\Connections\\Network")) {
        ReadStringValue(HKEY_LOCAL_MACHINE, L"System\\State\\Connections\\Network", L"Descriptions", text, 256);
        if (description) *description = text;
        return kNetworkConnection;
    }
    if (CountOf(L"System\\State\\Connections\\Cellular")) {
        ReadStringValue(HKEY_LOCAL_MACHINE, L"System\\State\\Connections\\Cellular", L"Descriptions", text, 256);
        if (description) *description = text;
        return kCellularConnection;
    }
    return kOtherConnection;
}

InternetSession::InternetSession(DWORD timeoutMs, const wchar_t* userAgent)
    : m_timeout(timeoutMs), m_userAgent(userAgent && *userAgent ? userAgent : L"VendraInet") {}

void InternetSession::SetCallback(ConnectionCallback callback, void* userData) {
    m_callback = callback;
    m_userData = userData;
}

bool InternetSession::Connect(bool callbackAllowed) {
    // The shared connection is looked at and changed under the lock; dialling (up to the time-out)
    // and the caller's callbacks happen outside it, so that one thread dialling never stalls another.
    GUID network{};
    if (FAILED(platform::MapUrlToNetwork(kProbeUrl, &network))) return false;
    HANDLE connection = nullptr;
    {
        ConnectionGuard guard;
        if (g_connection.handle) {
            DWORD status = 0;
            if (!IsEqualGUID(g_connection.network, network) ||
                FAILED(platform::ConnectionStatus(g_connection.handle, &status)) ||
                status != platform::kConnectionConnected)
                DropConnection();
        }
        connection = g_connection.handle;
    }
    ConnectionCallback callback = callbackAllowed ? m_callback : nullptr;
    const bool existed = connection != nullptr;
    if (!existed) {
        if (callback && !callback(kAskDial, nullptr, m_userData)) return false;
        DWORD status = 0;
        HANDLE handle = nullptr;
        const DWORD timeout = m_timeout > kMinimumDialTimeout ? m_timeout : kMinimumDialTimeout;
        if (FAILED(platform::EstablishConnection(network, timeout, &handle, &status)) ||
            status != platform::kConnectionConnected) {
            if (handle) platform::ReleaseConnection(handle);
            SetLastError(ERROR_NETWORK_UNREACHABLE);
            return false;
        }
        ConnectionGuard guard;
        if (g_connection.handle && IsEqualGUID(g_connection.network, network)) {
            // Another thread connected meanwhile: share its connection.
            platform::ReleaseConnection(handle);
        } else {
            DropConnection();
            g_connection.handle = handle;
            g_connection.network = network;
        }
        connection = g_connection.handle;
    }
    if (!m_session) {
        std::wstring proxy;
        bool viaProxy;
        {
            ConnectionGuard guard;
            viaProxy = g_connection.handle && platform::ConnectionProxy(g_connection.handle, &proxy);
        }
        m_session.Reset(InternetOpenW(m_userAgent.c_str(),
                                      viaProxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
                                      viaProxy ? proxy.c_str() : nullptr, nullptr, 0));
        if (!m_session) return false;
        DWORD timeout = m_timeout;
        InternetSetOptionW(m_session.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout));
        InternetSetOptionW(m_session.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
    }
    if (callback) {
        std::wstring description;
        const ConnectionType type = WaitForType(existed ? 5000 : 1500, &description);
        const bool refused = (type == kCellularConnection && !callback(kCellular, description.c_str(), m_userData)) ||
                             (!existed && !callback(kNewConnection, description.c_str(), m_userData));
        if (refused) {
            Close();
            ConnectionGuard guard;
            // Only the connection this call saw: another thread may already use a newer one.
            if (g_connection.handle == connection) DropConnection();
            return false;
        }
    }
    return true;
}

HINTERNET InternetSession::OpenUrl(const wchar_t* url, const wchar_t* headers, DWORD headersLength, DWORD flags) {
    if (!url) return nullptr;
    if (!Connect(true)) return nullptr;
    // The previous request ends before the next one starts.
    m_request.Reset();
    m_request.Reset(InternetOpenUrlW(m_session.Get(), url, headers, headers ? headersLength : 0,
                                     flags | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    m_lastRequestTick = GetTickCount();
    return m_request.Get();
}

void InternetSession::Close() {
    m_request.Reset();
    m_session.Reset();
}

} // namespace common
