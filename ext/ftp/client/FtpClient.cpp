// Connecting, logging in, commands and replies, names and paths.
#include "client/FtpClient.h"
#include "client/ListingReader.h"

#include "listing/ListNames.h"
#include "listing/MlsdParser.h"

#include <string.h>

namespace ftp {

namespace {

// Each resolved address gets up to 15 seconds to connect before the next one is tried.
constexpr DWORD kConnectTimeoutMs = 15000;
// Receive buffer size given to StartTls for TLS on the control connection.
constexpr size_t kControlReadAhead = 16384;
// The longest built path in bytes. BuildPath rejects anything longer with kFtpPathTooLong, and
// Login does the same for an absolute initial folder.
constexpr size_t kMaxPathBytes = 1024;
// Limit on the encoded user name and password, each checked after encoding.
constexpr size_t kMaxCredentialBytes = 512;
// The password sent when none is given.
const char kAnonymousPassword[] = "anonymous@example.com";

// Maps the code-page setting to a Windows code page. ANSI and UTF-8 map directly, and every other
// value, the automatic setting included, means OEM.
UINT WireCodePage(int codePage) {
    switch (codePage) {
    case kCodePageAnsi:
        return CP_ACP;
    case kCodePageUtf8:
        return CP_UTF8;
    default:
        return CP_OEMCP;
    }
}

// UTF-16 to bytes of `codePage`; false when a character has no form there (the bytes would name
// something else).
bool Encode(const wchar_t* text, UINT codePage, std::string* bytes) {
    // Null or empty text encodes to an empty string and succeeds.
    bytes->clear();
    if (text == nullptr || *text == 0) return true;
    BOOL usedDefault = FALSE;
    const bool utf8 = codePage == CP_UTF8;
    // For UTF-8 the usedDefault pointer must be null, so an unpaired surrogate is caught with
    // WC_ERR_INVALID_CHARS instead. Other code pages refuse best-fit replacements and report any
    // default character through usedDefault.
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    // A length of -1 makes the size include the terminator; the second call writes it, and the
    // resize below drops it.
    const int size =
        WideCharToMultiByte(codePage, flags, text, -1, nullptr, 0, nullptr, utf8 ? nullptr : &usedDefault);
    if (size <= 0 || usedDefault) return false;
    bytes->resize(static_cast<size_t>(size));
    WideCharToMultiByte(codePage, flags, text, -1, bytes->data(), size, nullptr,
                        utf8 ? nullptr : &usedDefault);
    bytes->resize(static_cast<size_t>(size - 1));
    return !usedDefault;
}

// The NUL needs the explicit length of 3, because a C string would stop before it.
bool HasLineBreakOrNul(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

} // namespace

// ListClock::Current is the default clock until SetClock replaces it.
FtpClient::FtpClient() : m_clock(&ListClock::Current) {}

FtpClient::~FtpClient() {
    Disconnect();
}

// A null fingerprint drops the trust; otherwise a copy is kept for the TLS setup in the next
// Connect.
void FtpClient::SetTrustedFingerprint(const Fingerprint* fingerprint) {
    m_hasTrusted = fingerprint != nullptr;
    if (fingerprint) m_trusted = *fingerprint;
}

void FtpClient::SetTimeouts(DWORD replyMs, DWORD transferMs) {
    m_replyTimeout = replyMs;
    m_transferTimeout = transferMs;
}

void FtpClient::SetClock(std::function<ListClock()> clock) {
    m_clock = std::move(clock);
}

// The listing and the data connection close before the control connection. The TLS context and the
// Winsock session go last, after every connection that uses them.
void FtpClient::Disconnect() {
    m_listing.reset();
    m_data.Close();
    m_control.Close();
    m_tls.reset();
    m_winsock.reset();
    m_connected = false;
}

// Unlike Disconnect, this keeps the TLS context and the Winsock session.
FtpResult FtpClient::ControlFailed(FtpResult status) {
    // The control connection is out of step or gone: nothing more can be said on it.
    m_listing.reset();
    m_data.Close();
    m_control.Close();
    m_connected = false;
    return status;
}

FtpResult FtpClient::Connect(const wchar_t* host, uint16_t port, const wchar_t* user, const wchar_t* password,
                             const wchar_t* initialDir, uint32_t securityFlags, bool passive, int codePage) {
    // All per-session state is reset, including the feature flags and buffered reply bytes, so
    // nothing carries over from an earlier server.
    Disconnect();
    m_replyEnd = m_unread = 0;
    m_replyText.clear();
    m_replyCode = 0;
    m_transferType = 0;
    m_home.clear();
    m_commandCounter = 0;
    m_codePage = codePage;
    m_passive = passive;
    // securityFlags holds the security mode under kSecurityModeMask and the request for protected
    // data as kSecureData.
    m_mode = securityFlags & kSecurityModeMask;
    m_secureData = (securityFlags & kSecureData) != 0;
    m_featKnown = m_featMlsd = m_featEpsv = m_featEprt = m_featUtf8 = false;
    m_mlsdRefused = m_epsvRefused = false;
    m_log.Clear();

    m_winsock = std::make_unique<WinsockSession>();
    if (m_winsock->Status() != kFtpOk) return m_winsock->Status();

    std::vector<SocketAddress> addresses;
    // A null host is resolved as an empty name.
    FtpResult status = Resolve(host ? host : L"", port, &addresses);
    if (status != kFtpOk) {
        m_log.Format("CantFindServer:\n%d", status);
        return status;
    }
    // Addresses are tried in order until one connects; when all fail, the status of the last
    // attempt is returned.
    for (const SocketAddress& address : addresses) {
        m_log.Format("=%s", address.HostText().c_str());
        UniqueSocket socket;
        status = ConnectTo(address, kConnectTimeoutMs, &socket);
        if (status == kFtpOk) {
            m_control = Connection(std::move(socket));
            break;
        }
        m_log.Format("ConnectErr:\n%d", status);
    }
    if (status != kFtpOk) return status;
    // The reply timeout applies to every receive on the control connection.
    SetSocketTimeouts(m_control.Socket(), m_replyTimeout);
    // Both ends' addresses are read from the connected socket. The lengths start at the full
    // storage size because getpeername and getsockname read them as the buffer size.
    m_peer.length = m_local.length = sizeof(sockaddr_storage);
    getpeername(m_control.Socket(), m_peer.Get(), &m_peer.length);
    getsockname(m_control.Socket(), m_local.Get(), &m_local.length);

    if (m_mode != kSecurityNone) {
        m_tls = std::make_unique<TlsContext>();
        // The context gets the host name and, when SetTrustedFingerprint supplied one, the trusted
        // fingerprint.
        status = m_tls->Init(host, m_hasTrusted ? &m_trusted : nullptr);
    }
    if (status == kFtpOk) status = Login(user, password, initialDir);
    if (status != kFtpOk) {
        m_log.Format("OpenErr:\n%d", status);
        // A failed login tears everything down, TLS context and Winsock session included.
        Disconnect();
        return status;
    }
    // Set before the initial folder is entered, because a transport failure there clears it again
    // through ControlFailed.
    m_connected = true;

    if (initialDir != nullptr && *initialDir != 0) {
        // An absolute initial folder already became m_home in Login, so entering "/" builds to
        // that home plus a slash.
        if (*initialDir == L'/') {
            status = ChangeDirectory(L"/", false);
        } else {
            std::string built;
            // A relative folder is built on the folder PWD reported. For example, home "/home/u"
            // and "site/" give "/home/u/site/", which is entered with a retry from the root;
            // m_home then becomes "/home/u/site".
            status = BuildPath(initialDir, &built);
            if (status == kFtpOk) status = ChangeDirectory(initialDir, true);
            if (status == kFtpOk)
                m_home = built.size() > 1 && built.back() == '/' ? built.substr(0, built.size() - 1) : built;
        }
        if (status != kFtpOk) {
            Disconnect();
            return status;
        }
    }
    return kFtpOk;
}

// Sends AUTH TLS; a 234 answer means the server agreed, and the handshake starts on the control
// connection.
FtpResult FtpClient::SecureControl() {
    int code = 0;
    FtpResult status = Command("AUTH", "TLS", &code);
    if (status != kFtpOk) {
        m_log.Write("--->SecureConnectFailed. Unsupported by server?");
        return status;
    }
    if (code != 234) {
        // Any other answer is a failure only in the required mode; otherwise the session continues
        // in the clear.
        if (m_mode == kSecurityRequired) {
            m_log.Write("--->SecureConnectFailed. Unsupported by server?");
            return kFtpTlsRefused;
        }
        return kFtpOk; // TLS if offered: go on in the clear
    }
    status = m_control.StartTls(*m_tls, true, kControlReadAhead);
    if (status != kFtpOk) {
        m_log.Write("--->SecureConnectFailed. Unsupported by server?");
        m_log.Write(m_control.TlsError());
        return status;
    }
    if (!m_tls->LastError().empty()) m_log.Write(m_tls->LastError()); // accepted by fingerprint
    m_log.Write("***Secure Channel***");
    m_log.Write(m_control.TlsDescription());
    return kFtpOk;
}

// The steps run in this order: greeting, optional TLS, USER and PASS, FEAT, the UTF-8 switch, the
// home folder, then PBSZ and PROT.
FtpResult FtpClient::Login(const wchar_t* user, const wchar_t* password, const wchar_t* initialDir) {
    m_log.Write("WaitForServer");
    int code = 0;
    FtpResult status = ReadReply(&code);
    if (status != kFtpOk) return status;
    // 220 is the ready greeting; any other code is mapped to an error.
    if (code != 220) return MapReply(code);

    if (m_mode != kSecurityNone) {
        status = SecureControl();
        if (status != kFtpOk) return status;
    }
    // Protected data needs a secure control connection, so a session left in the clear gives it
    // up.
    if (!m_control.Secure()) m_secureData = false;

    // Credentials in the ANSI code page as the system has always sent them, in UTF-8 when they
    // have no ANSI form (a '?' in their place would be a different name or password).
    std::string name, secret;
    if ((!Encode(user, CP_ACP, &name) && !Encode(user, CP_UTF8, &name)) ||
        (!Encode(password, CP_ACP, &secret) && !Encode(password, CP_UTF8, &secret)) ||
        name.size() > kMaxCredentialBytes || secret.size() > kMaxCredentialBytes)
        return kFtpInvalidName;
    // Empty credentials log in anonymously.
    if (name.empty()) name = "anonymous";
    if (secret.empty()) secret = kAnonymousPassword;

    status = SendCommand("USER", &name);
    if (status != kFtpOk) return status;
    // Logged in addition to the entry SendCommand already wrote for the verb and argument.
    m_log.Format("USER: %s", name.c_str());
    status = ReadReply(&code);
    if (status != kFtpOk) return status;
    // 331 asks for a password. A server may answer USER with 230 straight away, which skips PASS.
    if (code == 331) {
        status = Command("PASS", &secret, &code);
        // The encoded password is overwritten once it has been sent.
        SecureZeroMemory(secret.data(), secret.size());
        if (status != kFtpOk) return status;
    }
    if (code != 230) return MapReply(code);

    ReadFeatures();

    // Only the automatic and UTF-8 settings try the switch, with OEM as the fallback; ANSI and OEM
    // settings are kept as they are.
    if (m_codePage == kCodePageAuto || m_codePage == kCodePageUtf8) {
        m_codePage = kCodePageOem;
        // Servers that answered FEAT without UTF8 do not know the command.
        if (!m_featKnown || m_featUtf8) {
            status = Command("OPTS", "UTF8 ON", &code);
            if (status != kFtpOk) return status;
            // A server that lists UTF8 in FEAT uses it whatever it answers (some know no switch).
            if (code == 200 || m_featUtf8) m_codePage = kCodePageUtf8;
        }
    }

    if (initialDir != nullptr && *initialDir == L'/') {
        // An absolute initial folder becomes the home, encoded in the code page chosen above.
        // Trailing slashes are removed, so "/" becomes the empty root.
        status = ToWire(initialDir, &m_home);
        if (status != kFtpOk) return status;
        if (m_home.size() > kMaxPathBytes) return kFtpPathTooLong;
        while (!m_home.empty() && m_home.back() == '/')
            m_home.pop_back();
    } else {
        status = Command("PWD", &code);
        if (status != kFtpOk) return status;
        if (code != 257) return MapReply(code);
        // The home is the text between the first two quotes: 257 "/home/u" is current gives
        // /home/u. Without a quoted pair the home stays empty.
        const size_t open = m_replyText.find('"');
        const size_t close = open == std::string::npos ? open : m_replyText.find('"', open + 1);
        if (close != std::string::npos) {
            m_home = m_replyText.substr(open + 1, close - open - 1);
            if (!m_home.empty() && m_home.back() == '/') m_home.pop_back();
        }
    }

    if (m_mode != kSecurityNone) {
        // The answer to PBSZ is not checked; only PROT's code decides whether data will be
        // protected.
        status = Command("PBSZ", "0", &code);
        if (status == kFtpOk) status = Command("PROT", m_secureData ? "P" : "C", &code);
        if (status != kFtpOk) return status;
        // A server that refuses protected data gets none: sending TLS it does not expect would hang.
        if (m_secureData && code != 200) m_secureData = false;
    }
    return kFtpOk;
}

// The lines between FEAT's first and last reply lines are gathered through m_collect, which
// ReadReply fills while it is set.
void FtpClient::ReadFeatures() {
    std::vector<std::string> lines;
    int code = 0;
    m_collect = &lines;
    const FtpResult status = Command("FEAT", &code);
    m_collect = nullptr;
    // A server without FEAT leaves m_featKnown false, and Login then sends OPTS UTF8 anyway.
    if (status != kFtpOk || code != 211) return;
    m_featKnown = true;
    for (std::string line : lines) {
        size_t start = 0;
        // A feature is the first word after the leading spaces, upper-cased, so " mlst
        // type*;size*;" gives MLST.
        while (start < line.size() && line[start] == ' ')
            ++start;
        size_t end = start;
        while (end < line.size() && line[end] != ' ' && line[end] != '\r')
            ++end;
        std::string feature = line.substr(start, end - start);
        for (char& c : feature)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        // MLST in the list is what marks MLSD as available.
        if (feature == "MLST") m_featMlsd = true;
        if (feature == "EPSV") m_featEpsv = true;
        if (feature == "EPRT") m_featEprt = true;
        if (feature == "UTF8") m_featUtf8 = true;
    }
}

FtpResult FtpClient::SendCommand(const char* verb, const std::string* argument) {
    // No command is sent while a data connection or listing is open.
    if (m_data.IsOpen() || m_listing) return kFtpBusy;
    if (!m_control.IsOpen()) return kFtpNotConnected;
    // A CR, LF or NUL in the argument would end the command line early, so such arguments are
    // refused.
    if (argument != nullptr && HasLineBreakOrNul(*argument)) return kFtpInvalidName;
    ++m_commandCounter;
    m_log.Format("*%u) %s", static_cast<unsigned>(m_commandCounter), verb);
    std::string line = verb;
    if (argument != nullptr) {
        line += ' ';
        line += *argument;
        // The password is logged as four stars.
        m_log.Write(strcmp(verb, "PASS") == 0 ? std::string("****") : *argument);
    }
    line += "\r\n";
    const FtpResult status = m_control.Send(line.data(), line.size());
    // The line may hold the password, so it is wiped after sending.
    SecureZeroMemory(line.data(), line.size());
    if (status != kFtpOk) {
        m_log.Format("SendErr 0x%x", static_cast<unsigned>(status));
        // After a failed send the control connection is out of step, so it is closed.
        return ControlFailed(status);
    }
    return kFtpOk;
}

// The bytes from m_unread to m_replyEnd in m_reply have been received but not parsed yet. They
// stay for the next call, so one receive can serve several replies.
FtpResult FtpClient::ReadReply(int* code) {
    for (;;) {
        while (m_unread < m_replyEnd) {
            char* start = m_reply + m_unread;
            // Only complete lines are parsed; a partial line waits for more bytes.
            char* lf = static_cast<char*>(memchr(start, '\n', m_replyEnd - m_unread));
            if (lf == nullptr) break;
            std::string line(start, static_cast<size_t>(lf - start));
            m_unread = static_cast<size_t>(lf - m_reply) + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // A final line is three digits followed by a space; "226-" lines and lines without a
            // code are continuation lines.
            const bool final = line.size() >= 4 && isdigit(static_cast<unsigned char>(line[0])) &&
                               isdigit(static_cast<unsigned char>(line[1])) &&
                               isdigit(static_cast<unsigned char>(line[2])) && line[3] == ' ';
            // After an overlong line, the next complete line is its tail. That tail is dropped,
            // and if the head was a final line, the code saved then is returned.
            if (m_discarding) {
                // The end of a line too long for the buffer; its beginning was handled already.
                m_discarding = false;
                if (m_discardedFinal) {
                    *code = m_replyCode = m_discardedCode;
                    return kFtpOk;
                }
                continue;
            }
            if (!final) {
                // Continuation lines shorter than two characters are neither logged nor collected.
                if (line.size() >= 2) {
                    m_log.Write(line);
                    if (m_collect) m_collect->push_back(line);
                }
                continue;
            }
            *code = m_replyCode = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
            m_replyText = line.substr(4);
            // 250 replies are logged as "250 OK", and 150 replies longer than 25 characters are
            // cut to 18.
            if (*code == 250)
                m_log.Write("250 OK");
            else if (*code == 150 && line.size() > 25)
                m_log.Write(line.substr(0, 18) + "...");
            else
                m_log.Write(line);
            return kFtpOk;
        }
        // Parsed bytes are moved out, so all free space is at the end of the buffer.
        memmove(m_reply, m_reply + m_unread, m_replyEnd - m_unread);
        m_replyEnd -= m_unread;
        m_unread = 0;
        // A full buffer with no line end means one line is too long. Its first 256 bytes are
        // logged and, if they begin a final reply, kept as its code and text.
        if (m_replyEnd == sizeof(m_reply)) {
            // A line longer than the buffer: keep what a reply needs (its code and the start of its
            // text) and drop the rest of the line when it arrives.
            std::string line(m_reply, 256);
            m_log.Write(line + "...");
            const bool final = isdigit(static_cast<unsigned char>(m_reply[0])) &&
                               isdigit(static_cast<unsigned char>(m_reply[1])) &&
                               isdigit(static_cast<unsigned char>(m_reply[2])) && m_reply[3] == ' ';
            m_discarding = true;
            m_discardedFinal = final;
            if (final) {
                m_discardedCode = (m_reply[0] - '0') * 100 + (m_reply[1] - '0') * 10 + (m_reply[2] - '0');
                m_replyText = line.substr(4);
            }
            m_replyEnd = 0;
        }
        // Example: "150-a\r\n226 Done\r\n" arriving in one receive logs "150-a" and returns 226
        // with the text "Done".
        size_t got = 0;
        const FtpResult status = m_control.Receive(m_reply + m_replyEnd, sizeof(m_reply) - m_replyEnd, &got);
        if (status != kFtpOk) {
            m_log.Write(std::string(m_reply, m_replyEnd));
            m_log.Format("RcvErr 0x%x", static_cast<unsigned>(status));
            return ControlFailed(status);
        }
        // End of stream while waiting for a reply closes the control connection.
        if (got == 0) {
            m_log.Write("ConnectionClosed");
            return ControlFailed(kFtpConnectionClosed);
        }
        m_replyEnd += got;
    }
}

FtpResult FtpClient::Command(const char* verb, const std::string* argument, int* code) {
    const FtpResult status = SendCommand(verb, argument);
    if (status != kFtpOk) return status;
    return ReadReply(code);
}

FtpResult FtpClient::Command(const char* verb, int* code) {
    return Command(verb, static_cast<const std::string*>(nullptr), code);
}

// The C-string argument is copied into a std::string so it can go through the common overload.
FtpResult FtpClient::Command(const char* verb, const char* argument, int* code) {
    const std::string text = argument;
    return Command(verb, &text, code);
}

// Encodes in the session's code page; a character that code page cannot carry gives
// kFtpInvalidName.
FtpResult FtpClient::ToWire(const wchar_t* text, std::string* bytes) const {
    return Encode(text, WireCodePage(m_codePage), bytes) ? kFtpOk : kFtpInvalidName;
}

bool FtpClient::FromWire(const char* bytes, size_t length, std::wstring* text) const {
    text->clear();
    if (length == 0) return true;
    // MultiByteToWideChar takes an int length, so longer input is refused.
    if (length > INT_MAX) return false;
    const UINT codePage = WireCodePage(m_codePage);
    const int size = MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(length), nullptr, 0);
    if (size <= 0) return false;
    text->resize(static_cast<size_t>(size));
    MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(length), text->data(), size);
    return true;
}

// Examples: home "/pub" with "a.txt" gives "/pub/a.txt", home "" with "a.txt" gives "/a.txt", and
// home "/pub" with "/x" gives "/pub/x".
FtpResult FtpClient::BuildPath(const wchar_t* path, std::string* built) const {
    std::string converted;
    const FtpResult status = ToWire(path, &converted);
    if (status != kFtpOk) return status;
    *built = m_home;
    // Every path is relative to the home directory, also when that is the root (empty).
    if ((converted.empty() || converted[0] != '/') && (m_home.empty() || m_home.back() != '/')) *built += '/';
    *built += converted;
    return built->size() > kMaxPathBytes ? kFtpPathTooLong : kFtpOk;
}

FtpResult FtpClient::ChangeDirectory(const wchar_t* path, bool retryFromRoot) {
    std::string built;
    FtpResult status = BuildPath(path, &built);
    if (status != kFtpOk) return status;
    int code = 0;
    status = Command("CWD", &built, &code);
    if (status != kFtpOk) return status;
    // On 550 with retry, it enters the home folder and tries the same path again; if the home
    // cannot be entered, 550 stands.
    if (code == 550 && retryFromRoot) {
        std::string root;
        status = BuildPath(L"/", &root);
        if (status == kFtpOk) status = Command("CWD", &root, &code);
        if (status != kFtpOk) return status;
        if (code == 250) {
            status = Command("CWD", &built, &code);
            if (status != kFtpOk) return status;
        } else {
            code = 550;
        }
    }
    // Any 2xx answer counts as entered.
    return code >= 200 && code < 300 ? kFtpOk : MapReply(code);
}

FtpResult FtpClient::SetTransferType(int type) {
    // The last type set is cached, and Connect resets it to 0, so the first call with 1 or 2 sends
    // TYPE: 1 sends A and any other value sends I.
    if (type == m_transferType) return kFtpOk;
    int code = 0;
    const FtpResult status = Command("TYPE", type == 1 ? "A" : "I", &code);
    if (status != kFtpOk) return status;
    if (code != 200) return kFtpBadReply;
    m_transferType = type;
    return kFtpOk;
}

FtpResult FtpClient::QuerySize(const wchar_t* path, uint64_t* size) {
    // SIZE is asked in binary type.
    FtpResult status = SetTransferType(2);
    std::string built;
    if (status == kFtpOk) status = BuildPath(path, &built);
    int code = 0;
    if (status == kFtpOk) status = Command("SIZE", &built, &code);
    if (status != kFtpOk) return status;
    if (code != 213) return MapReply(code);
    uint64_t value = 0;
    size_t digits = 0;
    for (char c : m_replyText) {
        // Only leading digits count, at most 19, so the value stays below 10^19 and cannot
        // overflow 64 bits; "1234 bytes" gives 1234.
        if (c < '0' || c > '9' || digits == 19) break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        ++digits;
    }
    if (digits == 0) return kFtpBadReply;
    *size = value;
    return kFtpOk;
}

// Only the directory bit of *attributes is changed; the caller's other bits are kept.
FtpResult FtpClient::QueryAttributes(const wchar_t* path, uint32_t flags, uint32_t* attributes,
                                     uint64_t* size, bool* sizeKnown) {
    *sizeKnown = false;
    FtpResult status = kFtpOk;
    // Unless bit 0x40 is set, a CWD decides the directory bit. The result is returned right away
    // if the CWD succeeded, if bit 0x80 is set, or if the connection was lost.
    if ((flags & 0x40) == 0) {
        status = ChangeDirectory(path, false);
        if (status == kFtpOk)
            *attributes |= FILE_ATTRIBUTE_DIRECTORY;
        else
            *attributes &= ~static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY);
        if (!m_connected) return status;
        if ((flags & 0x80) != 0 || status == kFtpOk) return status;
    }
    // With bit 0x100 set, it stops here without asking for a size.
    if ((flags & 0x100) != 0) return kFtpOk;
    // A failed SIZE becomes kFtpNoData while still connected and kFtpConnectionClosed otherwise.
    if (QuerySize(path, size) != kFtpOk) return m_connected ? kFtpNoData : kFtpConnectionClosed;
    *sizeKnown = true;
    return kFtpOk;
}

FtpResult FtpClient::MakeDirectory(const wchar_t* parent, const wchar_t* name) {
    // MKD takes the bare name, relative to the parent just entered; 257 means the folder was
    // created.
    FtpResult status = ChangeDirectory(parent, true);
    std::string converted;
    if (status == kFtpOk) status = ToWire(name, &converted);
    int code = 0;
    if (status == kFtpOk) status = Command("MKD", &converted, &code);
    if (status != kFtpOk) return status;
    return code == 257 ? kFtpOk : MapReply(code);
}

FtpResult FtpClient::DeleteItem(const wchar_t* path) {
    std::string built;
    FtpResult status = BuildPath(path, &built);
    int code = 0;
    if (status == kFtpOk) status = Command("DELE", &built, &code);
    if (status != kFtpOk) return status;
    // The second try enters the part of the given path before its last '/' and deletes the rest,
    // so "a/b/c.txt" enters a/b and deletes c.txt. A path without '/' gets no second try.
    if (code == 550 && !built.empty() && built[0] == '/') {
        // Some servers take only names of the current folder.
        const std::wstring given = path;
        const size_t slash = given.rfind(L'/');
        if (slash != std::wstring::npos) {
            const FtpResult entered = ChangeDirectory(given.substr(0, slash).c_str(), false);
            // A lost connection ends the delete with the transport status.
            if (!m_connected) return entered;
            std::string leaf;
            if (entered == kFtpOk && ToWire(given.substr(slash + 1).c_str(), &leaf) == kFtpOk) {
                status = Command("DELE", &leaf, &code);
                if (status != kFtpOk) return status;
            }
        }
    }
    if (code == 250) return kFtpOk;
    // Only a folder is worth an RMD: a file the server will not delete, or a name that does not
    // exist, fails with what DELE was told, not with RMD's answer about a folder there is not.
    const int deleCode = code;
    const std::string deleText = m_replyText;
    // A CWD into the path tells whether it is a folder. When it is not, DELE's code and text are
    // put back so the caller sees DELE's reply.
    const FtpResult entered = ChangeDirectory(path, false);
    if (!m_connected) return entered;
    if (entered != kFtpOk) {
        m_replyCode = deleCode;
        m_replyText = deleText;
        return MapReply(deleCode);
    }
    // Out of the folder first: some servers refuse to remove the current directory.
    status = ChangeDirectory(L"/", false);
    if (!m_connected) return status;
    // RMD names the folder by its full built path, because the current folder is now the home.
    status = Command("RMD", &built, &code);
    if (status != kFtpOk) return status;
    return code == 250 ? kFtpOk : MapReply(code);
}

FtpResult FtpClient::RenameItem(const wchar_t* directory, const wchar_t* oldName, const wchar_t* newName) {
    // RNFR and RNTO take bare names inside the directory just entered, and RNFR must answer 350
    // before RNTO is sent.
    FtpResult status = ChangeDirectory(directory, true);
    std::string from, to;
    if (status == kFtpOk) status = ToWire(oldName, &from);
    if (status == kFtpOk) status = ToWire(newName, &to);
    int code = 0;
    if (status == kFtpOk) status = Command("RNFR", &from, &code);
    if (status != kFtpOk) return status;
    if (code != 350) return MapReply(code);
    status = Command("RNTO", &to, &code);
    if (status != kFtpOk) return status;
    return code == 250 ? kFtpOk : MapReply(code);
}

} // namespace ftp
