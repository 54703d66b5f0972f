// TLS for the control and data connections, on mbedTLS over our own socket callbacks.
//
// TlsContext belongs to one connection of a client: the configuration, the random generator, the
// session of the control connection (which every data connection resumes: servers such as vsftpd
// refuse data connections that do not) and the certificate the user's trust was given to.
// TlsLink is one connection under TLS. Its receive callback reads ahead into a large buffer and its
// send callback gathers records, because under Wine every socket call goes through the wineserver.
//
// Certificates are checked by the platform's chain engine against the Windows ROOT store, with the
// host name; the one way past a failed check is the fingerprint the session was explicitly given.
#pragma once

#include "client/FtpStatus.h"

#include <winsock2.h>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace ftp {

using Fingerprint = std::array<uint8_t, 32>; // SHA-256 of the server certificate (DER)

std::string FingerprintText(const Fingerprint& fingerprint); // "AB:CD:..."

class TlsContext {
  public:
    TlsContext();
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // `host` as the user gave it: sent as the server name and checked against the certificate.
    FtpResult Init(const std::wstring& host, const Fingerprint* trusted);

    // What the last check of a server certificate found, for the log and the user's decision.
    const std::string& LastError() const noexcept { return m_lastError; }
    const Fingerprint& PeerFingerprint() const noexcept { return m_peerFingerprint; }

  private:
    friend class TlsLink;
    struct State;
    std::unique_ptr<State> m_state;
    std::wstring m_host;
    std::string m_hostBytes;
    bool m_hostIsAddress = false;
    bool m_hasTrusted = false;
    Fingerprint m_trusted = {};
    Fingerprint m_peerFingerprint = {};
    std::vector<uint8_t> m_acceptedCertificate; // DER of the certificate that passed, once
    std::string m_lastError;
};

class TlsLink {
  public:
    TlsLink(SOCKET socket, size_t readAhead);
    ~TlsLink();
    TlsLink(const TlsLink&) = delete;
    TlsLink& operator=(const TlsLink&) = delete;

    // The handshake. The control connection (`control`) keeps its session in the context; a data
    // connection offers that session for resumption. Either way the server certificate is checked.
    FtpResult Handshake(TlsContext& context, bool control);
    FtpResult Send(const void* data, size_t size);
    // At least one byte, or 0 in *received at the end of the stream; waits only when nothing is
    // buffered, then returns what one read brought.
    FtpResult Receive(void* data, size_t size, size_t* received);
    // Tells the peer that nothing more follows (close_notify).
    FtpResult Finish();
    const std::string& LastError() const noexcept { return m_lastError; }
    // "TLSv1.2 TLS-ECDHE-RSA-WITH-AES-256-GCM-SHA384", after the handshake.
    std::string Description() const;

  private:
    static int SendCallback(void* self, const unsigned char* data, size_t size);
    static int ReceiveCallback(void* self, unsigned char* data, size_t size);
    bool Flush();
    FtpResult Failure(int tlsError, const char* step);

    struct State;
    std::unique_ptr<State> m_state;
    SOCKET m_socket;
    std::vector<uint8_t> m_in;
    size_t m_inStart = 0;
    size_t m_inEnd = 0;
    std::vector<uint8_t> m_out;
    int m_socketError = 0;
    bool m_ended = false;
    std::string m_lastError;
};

} // namespace ftp
