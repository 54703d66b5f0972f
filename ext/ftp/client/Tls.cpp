/*
 * Runs TLS for the control and data connections over mbedTLS, with the platform's certificate
 * engine judging the server's chain. TlsContext holds the settings for one server: random
 * generator, configuration, host name, optional trusted fingerprint, the last accepted certificate
 * and the session saved by the control handshake. Each TlsLink wraps one socket, batching outgoing
 * records in m_out and reading incoming bytes ahead into m_in through the callbacks mbedTLS calls.
 * Init must succeed before any Handshake; the control link handshakes first, so data links can
 * resume its session and skip checking the same certificate again.
 */
#include "client/Tls.h"

#include "client/Socket.h"

#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>

#include "mbedtls/ctr_drbg.h"
#include "mbedtls/entropy.h"
#include "mbedtls/error.h"
#include "mbedtls/net_sockets.h"
#include "mbedtls/sha256.h"
#include "mbedtls/ssl.h"

#include <algorithm>
#include <stdio.h>
#include <string.h>

namespace ftp {

// Keeps the mbedTLS types out of the header; members are initialised in the constructor and freed
// in reverse order. hasSession becomes true only after a control handshake has stored a session.
struct TlsContext::State {
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context random;
    mbedtls_ssl_config config;
    mbedtls_ssl_session session;
    bool hasSession = false;

    State() {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&random);
        mbedtls_ssl_config_init(&config);
        mbedtls_ssl_session_init(&session);
    }
    ~State() {
        mbedtls_ssl_session_free(&session);
        mbedtls_ssl_config_free(&config);
        mbedtls_ctr_drbg_free(&random);
        mbedtls_entropy_free(&entropy);
    }
};

struct TlsLink::State {
    mbedtls_ssl_context ssl;
    State() { mbedtls_ssl_init(&ssl); }
    ~State() { mbedtls_ssl_free(&ssl); }
};

namespace {

// Adds the negated code in hex to mbedTLS's text, e.g. error -30592 is printed as "(-0x7780)".
std::string TlsErrorText(int error) {
    char text[160];
    mbedtls_strerror(error, text, sizeof(text));
    char line[220];
    snprintf(line, sizeof(line), "%s (-0x%04x)", text, static_cast<unsigned>(-error));
    return line;
}

// The platform's verdict on the chain the server sent: 0 or a CERT_E_* / TRUST_E_* code.
HRESULT VerifyChain(const mbedtls_x509_crt* chain, const std::wstring& host) {
    // An in-memory store holds every certificate the server sent, so chain building can use the
    // server's intermediates. The first certificate added is kept as the leaf; if none could be
    // added the result stays CERT_E_MALFORMED.
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    if (store == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    PCCERT_CONTEXT leaf = nullptr;
    for (const mbedtls_x509_crt* c = chain; c != nullptr && c->raw.p != nullptr; c = c->next) {
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, c->raw.p,
                                         static_cast<DWORD>(c->raw.len), CERT_STORE_ADD_ALWAYS,
                                         leaf == nullptr ? &leaf : nullptr);
    }
    HRESULT result = CERT_E_MALFORMED;
    if (leaf != nullptr) {
        // Asks for a chain valid for server authentication, the only usage requested.
        char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
        LPSTR usages[] = {serverAuth};
        CERT_CHAIN_PARA para = {};
        para.cbSize = sizeof(para);
        para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
        para.RequestedUsage.Usage.cUsageIdentifier = 1;
        para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
        PCCERT_CHAIN_CONTEXT chainContext = nullptr;
        if (!CertGetCertificateChain(nullptr, leaf, nullptr, store, &para, 0, nullptr, &chainContext)) {
            result = HRESULT_FROM_WIN32(GetLastError());
        } else {
            // The SSL policy checks the chain against the host name as the user typed it;
            // status.dwError is 0 when the chain passes.
            SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl = {};
            ssl.cbSize = sizeof(ssl);
            ssl.dwAuthType = AUTHTYPE_SERVER;
            ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
            CERT_CHAIN_POLICY_PARA policy = {};
            policy.cbSize = sizeof(policy);
            policy.pvExtraPolicyPara = &ssl;
            CERT_CHAIN_POLICY_STATUS status = {};
            status.cbSize = sizeof(status);
            if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chainContext, &policy, &status))
                result = HRESULT_FROM_WIN32(GetLastError());
            else
                result = static_cast<HRESULT>(status.dwError);
            CertFreeCertificateChain(chainContext);
        }
        CertFreeCertificateContext(leaf);
    }
    CertCloseStore(store, 0);
    return result;
}

// Texts for the certificate codes the header describes; every other code gets the generic text.
const char* CertificateErrorText(HRESULT error) {
    switch (static_cast<unsigned long>(error)) {
    case 0x800B0109:
        return "the certificate chain ends in a root that is not trusted";
    case 0x800B010F:
        return "the certificate was not issued to this host name";
    case 0x800B0101:
        return "the certificate has expired or is not yet valid";
    case 0x800B010C:
        return "the certificate was revoked";
    case 0x800B010A:
        return "the certificate chain is incomplete";
    case 0x800B0110:
        return "the certificate is not meant for servers";
    default:
        return "the certificate could not be verified";
    }
}

// AES-GCM first: it runs on the platform's BCrypt (third_party/mbedtls/platform), many times faster
// than mbedTLS's own ChaCha20, which its default list puts first. The rest of that list follows for
// servers without AES-GCM.
const int* CipherSuites() {
    // Built once on first use; the list is static because the configuration keeps only the
    // pointer. The preferred suites come first, then every remaining suite of mbedTLS's list with
    // duplicates skipped, and a final 0 as the terminator mbedtls_ssl_conf_ciphersuites needs.
    static const std::vector<int> suites = [] {
        std::vector<int> list = {
            MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256, MBEDTLS_TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256,
            MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384, MBEDTLS_TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384,
            MBEDTLS_TLS_DHE_RSA_WITH_AES_128_GCM_SHA256,     MBEDTLS_TLS_DHE_RSA_WITH_AES_256_GCM_SHA384,
        };
        for (const int* suite = mbedtls_ssl_list_ciphersuites(); *suite != 0; ++suite)
            if (std::find(list.begin(), list.end(), *suite) == list.end()) list.push_back(*suite);
        list.push_back(0);
        return list;
    }();
    return suites.data();
}

} // namespace

// Upper-case hex pairs joined by colons, e.g. bytes 0xAB 0x01 give "AB:01"; `part` fits "XX:" plus
// the NUL.
std::string FingerprintText(const Fingerprint& fingerprint) {
    std::string text;
    char part[4];
    for (size_t i = 0; i < fingerprint.size(); ++i) {
        snprintf(part, sizeof(part), i + 1 < fingerprint.size() ? "%02X:" : "%02X", fingerprint[i]);
        text += part;
    }
    return text;
}

TlsContext::TlsContext() : m_state(std::make_unique<State>()) {}
TlsContext::~TlsContext() = default;

// The host is stored as UTF-8 for SNI; the measured size counts the NUL, so the string gets size -
// 1 bytes, and a failed conversion gives an empty name. Numeric addresses are flagged so Handshake
// sends no SNI for them. The minimum version is TLS 1.2.
FtpResult TlsContext::Init(const std::wstring& host, const Fingerprint* trusted) {
    m_host = host;
    const int size = WideCharToMultiByte(CP_UTF8, 0, host.c_str(), -1, nullptr, 0, nullptr, nullptr);
    m_hostBytes.assign(size > 0 ? static_cast<size_t>(size - 1) : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, host.c_str(), -1, m_hostBytes.data(), size, nullptr, nullptr);
    in6_addr any;
    m_hostIsAddress = inet_pton(AF_INET, m_hostBytes.c_str(), &any) == 1 ||
                      inet_pton(AF_INET6, m_hostBytes.c_str(), &any) == 1;
    m_hasTrusted = trusted != nullptr;
    if (trusted) m_trusted = *trusted;

    static const char personal[] = "ftp client";
    int error = mbedtls_ctr_drbg_seed(&m_state->random, mbedtls_entropy_func, &m_state->entropy,
                                      reinterpret_cast<const unsigned char*>(personal), sizeof(personal) - 1);
    if (error == 0)
        error = mbedtls_ssl_config_defaults(&m_state->config, MBEDTLS_SSL_IS_CLIENT,
                                            MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    if (error != 0) {
        m_lastError = TlsErrorText(error);
        return kFtpTlsFailed;
    }
    mbedtls_ssl_conf_rng(&m_state->config, mbedtls_ctr_drbg_random, &m_state->random);
    mbedtls_ssl_conf_min_version(&m_state->config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_ciphersuites(&m_state->config, CipherSuites());
    // The chain is judged by the platform after the handshake (VerifyChain), not by mbedTLS.
    mbedtls_ssl_conf_authmode(&m_state->config, MBEDTLS_SSL_VERIFY_OPTIONAL);
    return kFtpOk;
}

// m_in is the read-ahead buffer; m_out's reserved capacity is the point at which SendCallback
// flushes.
TlsLink::TlsLink(SOCKET socket, size_t readAhead)
    : m_state(std::make_unique<State>()), m_socket(socket), m_in(readAhead) {
    m_out.reserve(readAhead);
}

TlsLink::~TlsLink() = default;

// Records are batched until the next one would pass the capacity; after a flush, a record larger
// than the capacity is still appended and the vector grows. The full size is always reported, so
// mbedTLS never sees a partial write.
int TlsLink::SendCallback(void* context, const unsigned char* data, size_t size) {
    auto* self = static_cast<TlsLink*>(context);
    if (self->m_out.size() + size > self->m_out.capacity() && !self->Flush())
        return MBEDTLS_ERR_NET_SEND_FAILED;
    self->m_out.insert(self->m_out.end(), data, data + size);
    return static_cast<int>(size);
}

// Chunks of at most 1 MiB keep the length within send's int. A send returning 0 is recorded as
// WSAECONNRESET; on failure m_out is not cleared.
bool TlsLink::Flush() {
    size_t done = 0;
    while (done < m_out.size()) {
        const int chunk = static_cast<int>(std::min<size_t>(m_out.size() - done, 1 << 20));
        const int sent = send(m_socket, reinterpret_cast<const char*>(m_out.data() + done), chunk, 0);
        if (sent <= 0) {
            m_socketError = sent == 0 ? WSAECONNRESET : WSAGetLastError();
            return false;
        }
        done += static_cast<size_t>(sent);
    }
    m_out.clear();
    return true;
}

// One recv fills m_in as far as it can, and mbedTLS's small header and body reads are then served
// from it without further system calls. A 0 from recv is passed on as end of stream.
int TlsLink::ReceiveCallback(void* context, unsigned char* data, size_t size) {
    auto* self = static_cast<TlsLink*>(context);
    // A flight waiting to go out must reach the peer before we wait for its answer.
    if (!self->m_out.empty() && !self->Flush()) return MBEDTLS_ERR_NET_SEND_FAILED;
    if (self->m_inStart == self->m_inEnd) {
        const int got = recv(self->m_socket, reinterpret_cast<char*>(self->m_in.data()),
                             static_cast<int>(self->m_in.size()), 0);
        if (got == 0) return 0;
        if (got < 0) {
            self->m_socketError = WSAGetLastError();
            return MBEDTLS_ERR_NET_RECV_FAILED;
        }
        self->m_inStart = 0;
        self->m_inEnd = static_cast<size_t>(got);
    }
    const size_t take = std::min(size, self->m_inEnd - self->m_inStart);
    memcpy(data, self->m_in.data() + self->m_inStart, take);
    self->m_inStart += take;
    return static_cast<int>(take);
}

// A recorded socket error wins over the mbedTLS code, which would only say that sending or
// receiving failed, and goes through SocketStatus so time-outs stay kFtpTimeout.
FtpResult TlsLink::Failure(int tlsError, const char* step) {
    if (m_socketError != 0) {
        const FtpResult status = SocketStatus(m_socketError);
        char line[120];
        snprintf(line, sizeof(line), "TLS %s: socket error %d", step, m_socketError);
        m_lastError = line;
        return status;
    }
    m_lastError = std::string("TLS ") + step + ": " + TlsErrorText(tlsError);
    return kFtpTlsFailed;
}

// With `control` true a full handshake runs and its session is saved; otherwise the saved session,
// if any, is offered for resumption. WANT_READ and WANT_WRITE are retried until the handshake
// ends.
FtpResult TlsLink::Handshake(TlsContext& context, bool control) {
    mbedtls_ssl_context* ssl = &m_state->ssl;
    int error = mbedtls_ssl_setup(ssl, &context.m_state->config);
    if (error == 0 && !context.m_hostIsAddress)
        error = mbedtls_ssl_set_hostname(ssl, context.m_hostBytes.c_str());
    if (error == 0 && !control && context.m_state->hasSession)
        error = mbedtls_ssl_set_session(ssl, &context.m_state->session);
    if (error != 0) return Failure(error, "set-up");
    mbedtls_ssl_set_bio(ssl, this, SendCallback, ReceiveCallback, nullptr);
    while ((error = mbedtls_ssl_handshake(ssl)) != 0) {
        if (error != MBEDTLS_ERR_SSL_WANT_READ && error != MBEDTLS_ERR_SSL_WANT_WRITE)
            return Failure(error, "handshake");
    }

    // The certificate: a resumed session carries the one checked on the control connection.
    const mbedtls_x509_crt* peer = mbedtls_ssl_get_peer_cert(ssl);
    if (peer == nullptr || peer->raw.p == nullptr) {
        m_lastError = "TLS: the server sent no certificate";
        return kFtpTlsFailed;
    }
    const std::vector<uint8_t> der(peer->raw.p, peer->raw.p + peer->raw.len);
    // A certificate byte-equal to the last accepted one skips the platform check. Otherwise its
    // SHA-256 fingerprint is recorded in the context even when the chain passes.
    if (der != context.m_acceptedCertificate) {
        Fingerprint fingerprint;
        mbedtls_sha256_ret(der.data(), der.size(), fingerprint.data(), 0);
        context.m_peerFingerprint = fingerprint;
        const HRESULT verdict = VerifyChain(peer, context.m_host);
        // Rejected unless the fingerprint equals the trusted one: a fatal bad-certificate alert is
        // flushed, with the flush result ignored, and the HRESULT itself is returned as the
        // status.
        if (verdict != S_OK && !(context.m_hasTrusted && context.m_trusted == fingerprint)) {
            char line[300];
            snprintf(line, sizeof(line), "CertificateErr 0x%08lx: %s; SHA-256 fingerprint %s",
                     static_cast<unsigned long>(verdict), CertificateErrorText(verdict),
                     FingerprintText(fingerprint).c_str());
            m_lastError = line;
            context.m_lastError = line;
            mbedtls_ssl_send_alert_message(ssl, MBEDTLS_SSL_ALERT_LEVEL_FATAL,
                                           MBEDTLS_SSL_ALERT_MSG_BAD_CERT);
            Flush();
            return static_cast<FtpResult>(verdict);
        }
        // The chain failed but the fingerprint matched; the note goes to the context only, and the
        // certificate is still accepted.
        if (verdict != S_OK) {
            char line[300];
            snprintf(line, sizeof(line), "CertificateAccepted 0x%08lx by the session's fingerprint %s",
                     static_cast<unsigned long>(verdict), FingerprintText(fingerprint).c_str());
            context.m_lastError = line;
        }
        context.m_acceptedCertificate = der;
    }
    // Only the control link saves a session; the old one is freed and reinitialised first, and a
    // failed copy leaves hasSession false, so data links then make full handshakes.
    if (control) {
        mbedtls_ssl_session_free(&context.m_state->session);
        mbedtls_ssl_session_init(&context.m_state->session);
        context.m_state->hasSession = mbedtls_ssl_get_session(ssl, &context.m_state->session) == 0;
    }
    return kFtpOk;
}

std::string TlsLink::Description() const {
    return std::string(mbedtls_ssl_get_version(&m_state->ssl)) + " " +
           mbedtls_ssl_get_ciphersuite(&m_state->ssl);
}

// mbedtls_ssl_write may take only part of the data per call, so it loops until all is written.
// SendCallback only buffers, so the final Flush is what sends it.
FtpResult TlsLink::Send(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const int written = mbedtls_ssl_write(&m_state->ssl, bytes, size);
        if (written == MBEDTLS_ERR_SSL_WANT_WRITE || written == MBEDTLS_ERR_SSL_WANT_READ) continue;
        if (written < 0) return Failure(written, "send");
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return Flush() ? kFtpOk : Failure(0, "send");
}

// Fills `data` up to `size` but returns as soon as nothing decrypted or read ahead is left, so it
// never waits for more once some bytes are in. After the peer's close, m_ended makes later calls
// return 0 bytes with kFtpOk.
FtpResult TlsLink::Receive(void* data, size_t size, size_t* received) {
    auto* bytes = static_cast<unsigned char*>(data);
    size_t got = 0;
    while (got < size && !m_ended) {
        const int read = mbedtls_ssl_read(&m_state->ssl, bytes + got, size - got);
        if (read > 0) {
            got += static_cast<size_t>(read);
            // Stop before a read that would wait: nothing decrypted nor read ahead is left.
            if (mbedtls_ssl_get_bytes_avail(&m_state->ssl) == 0 && m_inStart == m_inEnd) break;
            continue;
        }
        if (read == MBEDTLS_ERR_SSL_WANT_READ || read == MBEDTLS_ERR_SSL_WANT_WRITE) continue;
        if (read == 0 || read == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY || read == MBEDTLS_ERR_SSL_CONN_EOF) {
            m_ended = true;
            break;
        }
        if (got > 0) break; // the failure repeats on the next call
        return Failure(read, "receive");
    }
    *received = got;
    return kFtpOk;
}

FtpResult TlsLink::Finish() {
    // close_notify is queued in m_out by SendCallback; WANT_WRITE is tolerated, and the Flush that
    // follows sends it.
    const int error = mbedtls_ssl_close_notify(&m_state->ssl);
    if (error != 0 && error != MBEDTLS_ERR_SSL_WANT_WRITE) return Failure(error, "close");
    return Flush() ? kFtpOk : Failure(0, "close");
}

} // namespace ftp
