// One TCP connection of the client, control or data, in the clear or under TLS once asked for.
#pragma once

#include "client/Socket.h"
#include "client/Tls.h"

#include <memory>
#include <string>

namespace ftp {

class Connection {
  public:
    Connection() = default;
    explicit Connection(UniqueSocket socket) noexcept : m_socket(std::move(socket)) {}

    bool IsOpen() const noexcept { return m_socket.IsValid(); }
    SOCKET Socket() const noexcept { return m_socket.Get(); }
    bool Secure() const noexcept { return m_tls != nullptr; }

    // Starts TLS on the open connection (see TlsLink::Handshake). `readAhead` is the size of the
    // receive buffer: small for the control connection, large for data.
    FtpResult StartTls(TlsContext& context, bool control, size_t readAhead);
    FtpResult Send(const void* data, size_t size);
    // Some bytes, or 0 in *received at the end of the stream.
    FtpResult Receive(void* data, size_t size, size_t* received);
    // Ends the sending direction: close_notify under TLS, then a shutdown, so the peer sees the end.
    FtpResult FinishSending();
    void Close() noexcept;
    // The TLS layer's description of its last failure, empty in the clear.
    std::string TlsError() const { return m_tls ? m_tls->LastError() : std::string(); }
    std::string TlsDescription() const { return m_tls ? m_tls->Description() : std::string(); }

  private:
    UniqueSocket m_socket;
    std::unique_ptr<TlsLink> m_tls;
};

} // namespace ftp
