/*
 * Wraps Winsock for the FTP client: a session object pairs WSAStartup with WSACleanup,
 * SocketAddress holds an IPv4 or IPv6 address in one sockaddr_storage, and free functions resolve,
 * connect, listen and accept. Every error goes through SocketStatus, so time-outs become
 * kFtpTimeout and a zero error becomes kFtpConnectionClosed. ConnectTo makes a non-blocking
 * connect bounded by select and then turns the socket blocking. AcceptFrom waits on select against
 * one deadline until a connection from the expected host arrives. Each function hands its socket
 * to the caller only on success; on early returns UniqueSocket closes it.
 */
#include "client/Socket.h"

#include <string.h>

namespace ftp {

// A failed WSAStartup leaves m_status non-zero, so the destructor skips WSACleanup and each
// successful startup is matched by exactly one cleanup.
WinsockSession::WinsockSession() noexcept {
    WSADATA data;
    const int error = WSAStartup(MAKEWORD(2, 2), &data);
    m_status = error == 0 ? kFtpOk : SocketStatus(error);
}

WinsockSession::~WinsockSession() {
    if (m_status == kFtpOk) WSACleanup();
}

// Family decides which layout the storage holds; any family other than AF_INET6 is read as
// sockaddr_in.
uint16_t SocketAddress::Port() const noexcept {
    if (Family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
}

void SocketAddress::SetPort(uint16_t port) noexcept {
    if (Family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in*>(&storage)->sin_port = htons(port);
}

// Ports are ignored, so a data connection from any port of the server's address matches the
// control connection's address.
bool SocketAddress::SameHost(const SocketAddress& other) const noexcept {
    if (Family() != other.Family()) return false;
    if (Family() == AF_INET6)
        return memcmp(&reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr,
                      &reinterpret_cast<const sockaddr_in6*>(&other.storage)->sin6_addr,
                      sizeof(in6_addr)) == 0;
    return reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in*>(&other.storage)->sin_addr.s_addr;
}

std::string SocketAddress::HostText() const {
    char text[INET6_ADDRSTRLEN] = "";
    const void* address =
        Family() == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr);
    // A failed conversion yields an empty string, not an error.
    if (!inet_ntop(Family(), address, text, sizeof(text))) return std::string();
    return text;
}

// WSAEWOULDBLOCK counts as a time-out as well; an error of 0 means no socket error was recorded
// and is reported as a closed connection, never as success.
FtpResult SocketStatus(int error) noexcept {
    if (error == WSAETIMEDOUT || error == WSAEWOULDBLOCK) return kFtpTimeout;
    return error == 0 ? kFtpConnectionClosed : error;
}

// The service is passed as null and `port` is written into each result instead. Results are
// appended, not replacing what `addresses` held. Entries that are neither IPv4 nor IPv6, or that
// are too long for the storage, are skipped; if none remain, WSAHOST_NOT_FOUND is returned
// although the resolver succeeded.
FtpResult Resolve(const wchar_t* host, uint16_t port, std::vector<SocketAddress>* addresses) {
    ADDRINFOW hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    const int error = GetAddrInfoW(host, nullptr, &hints, &found);
    if (error != 0) return SocketStatus(error);
    for (const ADDRINFOW* a = found; a != nullptr; a = a->ai_next) {
        if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        SocketAddress address;
        memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.length = static_cast<int>(a->ai_addrlen);
        address.SetPort(port);
        addresses->push_back(address);
    }
    FreeAddrInfoW(found);
    return addresses->empty() ? WSAHOST_NOT_FOUND : kFtpOk;
}

namespace {

// A size of 0 or less keeps the system defaults; setsockopt failures are ignored. Callers apply it
// before connect or listen, so the sizes are in place when the connection is set up.
void SetBuffers(SOCKET socket, int size) {
    if (size <= 0) return;
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof(size));
    setsockopt(socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof(size));
}

} // namespace

FtpResult ConnectTo(const SocketAddress& address, DWORD timeoutMs, UniqueSocket* result, int bufferSize) {
    UniqueSocket s(socket(address.Family(), SOCK_STREAM, IPPROTO_TCP));
    if (!s) return LastSocketStatus();
    SetBuffers(s.Get(), bufferSize);
    u_long nonBlocking = 1;
    if (ioctlsocket(s.Get(), FIONBIO, &nonBlocking) != 0) return LastSocketStatus();
    // Non-blocking mode makes connect return at once with WSAEWOULDBLOCK, so select can bound the
    // wait by `timeoutMs`.
    if (connect(s.Get(), address.Get(), address.length) != 0) {
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK && error != WSAEINPROGRESS) return SocketStatus(error);
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s.Get(), &writable);
        FD_SET(s.Get(), &failed);
        // The milliseconds split into seconds and microseconds, e.g. 2500 ms gives {2, 500000}.
        timeval wait = {static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
        // On Winsock a failed connect is reported in the exception set, so both sets are watched;
        // the first argument is ignored there.
        const int ready = select(0, nullptr, &writable, &failed, &wait);
        if (ready == 0) return kFtpTimeout;
        if (ready < 0) return LastSocketStatus();
        int socketError = 0;
        int size = sizeof(socketError);
        // SO_ERROR gives the reason for a failed connect; a socket that is only in the failed set
        // with no recorded error is reported as WSAECONNREFUSED.
        getsockopt(s.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&socketError), &size);
        if (socketError != 0 && socketError != WSAEISCONN) return SocketStatus(socketError);
        if (!FD_ISSET(s.Get(), &writable)) return WSAECONNREFUSED;
    }
    // The socket goes back to blocking mode so later calls rely on SetSocketTimeouts. TCP_NODELAY
    // sends short command lines without Nagle delay; its result is ignored.
    nonBlocking = 0;
    if (ioctlsocket(s.Get(), FIONBIO, &nonBlocking) != 0) return LastSocketStatus();
    const BOOL noDelay = TRUE;
    setsockopt(s.Get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    *result = std::move(s);
    return kFtpOk;
}

FtpResult ListenOn(const SocketAddress& local, UniqueSocket* result, SocketAddress* bound, int bufferSize) {
    UniqueSocket s(socket(local.Family(), SOCK_STREAM, IPPROTO_TCP));
    if (!s) return LastSocketStatus();
    SetBuffers(s.Get(), bufferSize);
    SocketAddress any = local;
    any.SetPort(0);
    // Port 0 lets the system choose; `bound` receives the address actually bound, including that
    // port, for the caller to announce.
    if (bind(s.Get(), any.Get(), any.length) != 0 || listen(s.Get(), 5) != 0) return LastSocketStatus();
    bound->length = sizeof(bound->storage);
    if (getsockname(s.Get(), bound->Get(), &bound->length) != 0) return LastSocketStatus();
    *result = std::move(s);
    return kFtpOk;
}

FtpResult AcceptFrom(SOCKET listener, const SocketAddress& peerHost, DWORD timeoutMs, UniqueSocket* result) {
    // One deadline covers the whole loop, so strangers do not extend the wait: with 10000 ms and a
    // stranger at 4000 ms, the next select gets about 6000 ms.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return kFtpTimeout;
        const ULONGLONG left = deadline - now;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener, &readable);
        timeval wait = {static_cast<long>(left / 1000), static_cast<long>(left % 1000) * 1000};
        const int ready = select(0, &readable, nullptr, nullptr, &wait);
        if (ready == 0) return kFtpTimeout;
        if (ready < 0) return LastSocketStatus();
        SocketAddress from;
        from.length = sizeof(from.storage);
        UniqueSocket s(accept(listener, from.Get(), &from.length));
        if (!s) return LastSocketStatus();
        // `s` goes out of scope at `continue`, which closes the stranger's socket before waiting
        // again.
        if (!from.SameHost(peerHost)) continue; // not the server: closed by the owner
        u_long blocking = 0;
        // Forces blocking mode to match the sockets ConnectTo returns; the result is ignored.
        ioctlsocket(s.Get(), FIONBIO, &blocking);
        *result = std::move(s);
        return kFtpOk;
    }
}

void SetSocketTimeouts(SOCKET socket, DWORD timeoutMs) noexcept {
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof(timeoutMs));
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof(timeoutMs));
}

// l_onoff 0 turns lingering off: closesocket returns at once and the system finishes sending
// queued data in the background.
void SetNoLinger(SOCKET socket) noexcept {
    linger off = {0, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof(off));
}

// An empty socket is left alone; shutdown ends both directions before the handle is closed by
// Reset.
void CloseSocket(UniqueSocket* socket) noexcept {
    if (!*socket) return;
    shutdown(socket->Get(), SD_BOTH);
    socket->Reset();
}

} // namespace ftp
