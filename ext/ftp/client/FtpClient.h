// The FTP client: one control connection to one server and at most one data connection at a time.
// Every operation blocks on the caller's thread until the server has answered or a time-out ends
// the wait; callers never run two operations on one client at once.
//
// Paths given to the client are UTF-16 with '/' separators and relative to the home directory
// ("/a/b" and "a/b" both mean home + "/a/b"). Names on the wire are in the connection's code page.
// Results are FtpResult codes (FtpStatus.h); a failed step leaves the connection usable unless the
// control connection itself failed (kFtpConnectionClosed, a socket error, kFtpTimeout), after which
// the client is disconnected.
//
// Beyond RFC 959 and the explicit TLS of RFC 4217, the client asks FEAT and then uses EPSV and EPRT
// (IPv6, servers behind NAT), MLSD (exact sizes and UTC times) and OPTS UTF8 ON where offered.
#pragma once

#include "client/Connection.h"
#include "client/ConnectionLog.h"
#include "client/FtpStatus.h"
#include "client/Tls.h"
#include "listing/ListParser.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ftp {

// securityFlags of Connect: bits 0-3 the mode, bit 4 secure data.
constexpr uint32_t kSecurityNone = 0;      // no TLS
constexpr uint32_t kSecurityIfOffered = 1; // TLS when the server accepts AUTH TLS
constexpr uint32_t kSecurityRequired = 2;  // TLS or no connection
constexpr uint32_t kSecurityModeMask = 0x0F;
constexpr uint32_t kSecureData = 0x10; // data connections under TLS too (PROT P)

// Code pages of names on the wire.
constexpr int kCodePageAuto = -1; // UTF-8 when the server switches to it, else OEM
constexpr int kCodePageAnsi = 0;
constexpr int kCodePageOem = 1;
constexpr int kCodePageUtf8 = 65001;

struct FtpListEntry {
    std::wstring name;
    bool directory = false;
    uint64_t size = 0;
    uint32_t time = 0; // seconds since 1970 (UTC for MLSD, as written for LIST); 0 when unknown
};

class FtpTransferStream;

class FtpClient {
  public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Settings for the next Connect.
    // A certificate that fails the platform's check is still accepted when its SHA-256 fingerprint
    // is this one: the user's explicit, per-session trust. Null: none.
    void SetTrustedFingerprint(const Fingerprint* fingerprint);
    // How long a reply may take, and how long a data transfer may go without progress (ms).
    void SetTimeouts(DWORD replyMs, DWORD transferMs);
    // The clock that places year-less listing dates; read once per listing.
    void SetClock(std::function<ListClock()> clock);

    FtpResult Connect(const wchar_t* host, uint16_t port, const wchar_t* user, const wchar_t* password,
                      const wchar_t* initialDir, uint32_t securityFlags, bool passive, int codePage);
    // Closes the control connection without QUIT.
    void Disconnect();
    bool IsConnected() const noexcept { return m_connected; }

    FtpResult ChangeDirectory(const wchar_t* path, bool retryFromRoot);
    // A listing of `directory`; NextListEntry gives kFtpNoData at the end. Names that cannot be items
    // (separators, control characters, ".", "..", too long) are left out.
    FtpResult BeginList(const wchar_t* directory, bool foldersOnly = false);
    FtpResult NextListEntry(FtpListEntry* entry);
    FtpResult EndList();
    FtpResult QuerySize(const wchar_t* path, uint64_t* size);
    // Flags as the folder passes them: 0x40 not a directory, 0x80 only the directory test, 0x100 no
    // size. Sets 0x10 in *attributes for a directory; *sizeKnown tells whether *size was set.
    FtpResult QueryAttributes(const wchar_t* path, uint32_t flags, uint32_t* attributes, uint64_t* size,
                              bool* sizeKnown);
    // RETR or STOR over a new data connection. `expectedSize` is the item's size when known (0 if not):
    // a download ends only with its data connection, and one that ends before `expectedSize` bytes
    // fails with kFtpReadFault (the bytes read are still handed out).
    FtpResult OpenTransfer(const wchar_t* path, bool forWriting, uint64_t expectedSize,
                           std::unique_ptr<FtpTransferStream>* stream);
    FtpResult CloseTransfer(std::unique_ptr<FtpTransferStream> stream);
    FtpResult MakeDirectory(const wchar_t* parent, const wchar_t* name);
    // DELE, and RMD when DELE failed and the item is a folder (it can be entered). A file that cannot
    // be deleted fails with DELE's answer.
    FtpResult DeleteItem(const wchar_t* path);
    FtpResult RenameItem(const wchar_t* directory, const wchar_t* oldName, const wchar_t* newName);

    const std::string& Log() const noexcept { return m_log.Text(); }
    int CodePage() const noexcept { return m_codePage; }
    const std::string& HomeDirectory() const noexcept { return m_home; }
    // The reply that decided the last operation's result: its code and its text after the code.
    int LastReplyCode() const noexcept { return m_replyCode; }
    const std::string& LastReplyText() const noexcept { return m_replyText; }
    bool ControlSecure() const noexcept { return m_control.Secure(); }
    // The fingerprint of the last certificate checked, for a user who decides to trust it.
    const Fingerprint& PeerFingerprint() const noexcept {
        return m_tls ? m_tls->PeerFingerprint() : m_noFingerprint;
    }
    // What FEAT offered and the client uses.
    bool UsesMlsd() const noexcept { return m_featMlsd; }
    bool UsesEpsv() const noexcept { return m_featEpsv; }

  private:
    friend class FtpTransferStream;
    struct ListingReader;

    FtpResult Login(const wchar_t* user, const wchar_t* password, const wchar_t* initialDir);
    FtpResult SecureControl();
    void ReadFeatures();
    FtpResult SendCommand(const char* verb, const std::string* argument);
    FtpResult ReadReply(int* code);
    FtpResult Command(const char* verb, const std::string* argument, int* code);
    FtpResult Command(const char* verb, const char* argument, int* code);
    FtpResult Command(const char* verb, int* code);
    FtpResult ControlFailed(FtpResult status);
    FtpResult ToWire(const wchar_t* text, std::string* bytes) const;
    bool FromWire(const char* bytes, size_t length, std::wstring* text) const;
    FtpResult BuildPath(const wchar_t* path, std::string* built) const;
    FtpResult SetTransferType(int type);
    FtpResult StartTransfer(const char* verb, const std::string* argument, int* reply);
    FtpResult OpenPassive(Connection* data);
    FtpResult FinishDataSetup(Connection* data);
    FtpResult CloseData(bool complete, bool sending);
    FtpResult NextListLine(const char** line, size_t* length);

    DWORD m_replyTimeout = 60000;
    DWORD m_transferTimeout = 60000;
    std::function<ListClock()> m_clock;
    bool m_hasTrusted = false;
    Fingerprint m_trusted = {};
    Fingerprint m_noFingerprint = {};

    std::unique_ptr<WinsockSession> m_winsock;
    std::unique_ptr<TlsContext> m_tls;
    Connection m_control;
    SocketAddress m_peer;  // the server's address on the control connection
    SocketAddress m_local; // ours
    char m_reply[4096];
    size_t m_replyEnd = 0;
    size_t m_unread = 0;
    std::string m_replyText;
    int m_replyCode = 0;
    bool m_discarding = false; // dropping the rest of an over-long line
    bool m_discardedFinal = false;
    int m_discardedCode = 0;
    std::vector<std::string>* m_collect = nullptr; // the lines of a multi-line reply, for FEAT
    ConnectionLog m_log;
    Connection m_data;
    bool m_dataSending = false;
    int m_transferType = 0;
    std::string m_home;
    uint16_t m_commandCounter = 0;
    bool m_connected = false;
    bool m_secureData = false;
    uint32_t m_mode = 0;
    bool m_passive = true;
    int m_codePage = kCodePageAuto;
    bool m_featMlsd = false, m_featEpsv = false, m_featEprt = false, m_featUtf8 = false, m_featKnown = false;
    bool m_mlsdRefused = false, m_epsvRefused = false;
    std::unique_ptr<ListingReader> m_listing;
};

// One open RETR or STOR. Reads and writes move bytes over the client's data connection; the
// stream cannot be repositioned. Close it with FtpClient::CloseTransfer.
class FtpTransferStream {
  public:
    // Bytes read, 0 at the end or on failure (Status() tells which). Complete() turns true when the
    // server has ended the data connection.
    size_t Read(void* buffer, size_t size);
    // Bytes written, 0 on failure.
    size_t Write(const void* buffer, size_t size);
    int64_t Seek(int64_t position) const noexcept {
        return position == static_cast<int64_t>(m_moved) ? position : -1;
    }
    uint64_t Tell() const noexcept { return m_moved; }
    bool Complete() const noexcept { return m_complete; }
    FtpResult Status() const noexcept { return m_status; }
    // Reads and writes loop until the whole count is moved (the default).
    void SetWholeBuffer(bool whole) noexcept { m_wholeBuffer = whole; }

  private:
    friend class FtpClient;
    FtpTransferStream(FtpClient* client, bool writing, uint64_t expected) noexcept
        : m_client(client), m_writing(writing), m_expected(expected), m_complete(writing) {}

    FtpClient* m_client;
    bool m_writing;
    uint64_t m_expected;
    uint64_t m_moved = 0;
    bool m_complete;
    bool m_wholeBuffer = true;
    FtpResult m_status = kFtpOk;
};

} // namespace ftp
