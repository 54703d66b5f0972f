/*
 * Moves bytes over one socket, either directly with send and recv or through the TlsLink that
 * StartTls installs. Send, Receive and FinishSending return early when no socket is open. Close
 * drops the TLS layer before the socket it runs on.
 */
#include "client/Connection.h"

#include <algorithm>

namespace ftp {

FtpResult Connection::StartTls(TlsContext& context, bool control, size_t readAhead) {
    auto link = std::make_unique<TlsLink>(m_socket.Get(), readAhead);
    const FtpResult status = link->Handshake(context, control);
    m_tls = std::move(link); // kept after a failure too, for its description
    if (status != kFtpOk) return status;
    return kFtpOk;
}

FtpResult Connection::Send(const void* data, size_t size) {
    if (!m_socket) return kFtpConnectionClosed;
    if (m_tls) return m_tls->Send(data, size);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // send takes an int length, so a large buffer goes out in 1 MiB pieces. After a partial
        // send the loop moves on by the bytes actually sent, and a zero return counts as a closed
        // connection.
        const int chunk = static_cast<int>(std::min<size_t>(size, 1 << 20));
        const int sent = send(m_socket.Get(), bytes, chunk, 0);
        if (sent <= 0) return sent == 0 ? kFtpConnectionClosed : LastSocketStatus();
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return kFtpOk;
}

FtpResult Connection::Receive(void* data, size_t size, size_t* received) {
    *received = 0;
    if (!m_socket) return kFtpConnectionClosed;
    if (m_tls) return m_tls->Receive(data, size, received);
    const int got =
        recv(m_socket.Get(), static_cast<char*>(data), static_cast<int>(std::min<size_t>(size, 1 << 30)), 0);
    if (got < 0) return LastSocketStatus();
    *received = static_cast<size_t>(got);
    return kFtpOk;
}

FtpResult Connection::FinishSending() {
    if (!m_socket) return kFtpOk;
    FtpResult status = kFtpOk;
    if (m_tls) status = m_tls->Finish();
    // The shutdown runs even after a TLS failure, but the TLS status is the one returned.
    if (shutdown(m_socket.Get(), SD_SEND) != 0 && status == kFtpOk) status = LastSocketStatus();
    return status;
}

void Connection::Close() noexcept {
    m_tls.reset();
    CloseSocket(&m_socket);
}

} // namespace ftp
