// The socket calls of the FTP client: owners of sockets and of the socket library, name resolution,
// connecting and accepting with time-outs. Sockets are blocking with send and receive time-outs, so a
// silent peer ends a call with kFtpTimeout instead of holding it for ever.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include "client/FtpStatus.h"
#include "handles/UniqueHandle.h"

#include <string>
#include <vector>

namespace ftp {

struct SocketTraits {
    using Handle = SOCKET;
    static Handle Invalid() noexcept { return INVALID_SOCKET; }
    static void Close(Handle socket) noexcept { closesocket(socket); }
};
using UniqueSocket = platform::UniqueHandle<SocketTraits>;

// One reference to the socket library, held by each client while it is connected.
class WinsockSession {
  public:
    WinsockSession() noexcept;
    ~WinsockSession();
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    FtpResult Status() const noexcept { return m_status; }

  private:
    FtpResult m_status;
};

struct SocketAddress {
    sockaddr_storage storage = {};
    int length = 0;

    const sockaddr* Get() const noexcept { return reinterpret_cast<const sockaddr*>(&storage); }
    sockaddr* Get() noexcept { return reinterpret_cast<sockaddr*>(&storage); }
    int Family() const noexcept { return storage.ss_family; }
    uint16_t Port() const noexcept;
    void SetPort(uint16_t port) noexcept;
    bool SameHost(const SocketAddress& other) const noexcept;
    // "a.b.c.d" or the IPv6 form, without the port.
    std::string HostText() const;
};

// A socket error as a status: time-outs become kFtpTimeout, others pass through.
FtpResult SocketStatus(int error) noexcept;
inline FtpResult LastSocketStatus() noexcept {
    return SocketStatus(WSAGetLastError());
}

// The addresses of `host` (a name or a numeric address), IPv4 and IPv6, in the resolver's order.
FtpResult Resolve(const wchar_t* host, uint16_t port, std::vector<SocketAddress>* addresses);

// Connects within `timeoutMs`; the socket comes back blocking. `bufferSize` (when not 0) sets the
// socket's send and receive buffers first.
FtpResult ConnectTo(const SocketAddress& address, DWORD timeoutMs, UniqueSocket* socket, int bufferSize = 0);

// A listening socket on `local` (its port is ignored; the system picks one), backlog 5; accepted
// sockets inherit `bufferSize`.
FtpResult ListenOn(const SocketAddress& local, UniqueSocket* socket, SocketAddress* bound,
                   int bufferSize = 0);

// Waits up to `timeoutMs` for a connection from `peerHost`'s address; connections from any other
// address are closed and the wait goes on (a stranger must not take over an active transfer).
FtpResult AcceptFrom(SOCKET listener, const SocketAddress& peerHost, DWORD timeoutMs, UniqueSocket* socket);

// Blocking calls give up after `timeoutMs` without progress.
void SetSocketTimeouts(SOCKET socket, DWORD timeoutMs) noexcept;
void SetNoLinger(SOCKET socket) noexcept;
// Shuts both directions down and closes the socket.
void CloseSocket(UniqueSocket* socket) noexcept;

} // namespace ftp
