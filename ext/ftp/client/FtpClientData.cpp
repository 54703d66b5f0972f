// Data connections (passive and active, extended where offered), listings and transfers.
#include "client/FtpClient.h"
#include "client/ListingReader.h"

#include "listing/ListNames.h"
#include "listing/MlsdParser.h"

#include <string.h>

namespace ftp {

namespace {

// Bounds both the passive connect to the server's data port and, in active mode, the wait for the
// server to connect back.
constexpr DWORD kDataConnectTimeoutMs = 15000;
// Read-ahead size handed to StartTls when a data connection is put under TLS.
constexpr size_t kDataReadAhead = 256 * 1024;
// Large socket buffers on data connections: fewer, larger calls, each of which costs a trip to the
// wineserver. Set before connecting, so that the window offered at the start reflects them.
constexpr int kDataSocketBuffer = 4 << 20;
// A listing buffer that fills without a line end grows by this much at a time, until it reaches
// kListingLineLimit.
constexpr size_t kListingGrowth = 8192;
// Once the buffer has reached this size and still holds no line end, its contents are dropped and
// the rest of that line is discarded up to the next '\n'.
constexpr size_t kListingLineLimit = 65536;
// Converted names longer than this many UTF-16 units are logged and left out of the listing.
constexpr size_t kMaxNameCharacters = 259;

// The RFC 959 codes for an unknown or unsupported command or parameter; they mark an extension as
// refused, so the caller remembers it and falls back rather than failing.
bool IsRefusedCommand(int code) {
    return code == 500 || code == 501 || code == 502 || code == 504;
}

// The numbers of a 227 reply: after '(' or '=', else from the first digit; six values of 0-255.
bool ParsePasv(const std::string& text, uint8_t numbers[6]) {
    // Example: "227 Entering Passive Mode (192,168,1,2,19,137)" starts just after '(' and yields
    // 192,168,1,2 as the host and 19*256+137 = 5001 as the port.
    size_t at = text.find('(');
    if (at == std::string::npos) at = text.find('=');
    if (at == std::string::npos)
        at = text.find_first_of("0123456789");
    else
        ++at;
    if (at == std::string::npos) return false;
    for (int i = 0; i < 6; ++i) {
        // Blanks are skipped only before the first number; a blank anywhere else fails the parse.
        while (i == 0 && at < text.size() && text[at] == ' ')
            ++at;
        unsigned value = 0;
        size_t digits = 0;
        // At most four digits are read, so the value cannot overflow; anything above 255 is
        // rejected just below.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[at++] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255) return false;
        numbers[i] = static_cast<uint8_t>(value);
        // Values must be separated by single commas; whatever follows the sixth value is ignored.
        if (i < 5) {
            if (at >= text.size() || text[at] != ',') return false;
            ++at;
        }
    }
    return true;
}

// The port of a 229 reply: "(|||port|)" with any delimiter in place of '|'.
bool ParseEpsv(const std::string& text, uint16_t* port) {
    const size_t open = text.find('(');
    // Requires '(', three delimiters and at least one more character, so the reads of text[open +
    // 1] to text[open + 3] stay in range.
    if (open == std::string::npos || open + 4 >= text.size()) return false;
    const char d = text[open + 1];
    // Example: "229 Entering Extended Passive Mode (|||6446|)" gives port 6446; port 0, values
    // above 65535, or a missing closing delimiter all fail.
    if (text[open + 2] != d || text[open + 3] != d) return false;
    size_t at = open + 4;
    unsigned value = 0;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 6) {
        value = value * 10 + static_cast<unsigned>(text[at++] - '0');
        ++digits;
    }
    if (digits == 0 || value == 0 || value > 65535 || at >= text.size() || text[at] != d) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

// Runs once a data connection exists, in both passive and active mode; TLS is started only when
// PROT P was chosen, and on failure the TLS error is logged and the connection closed.
FtpResult FtpClient::FinishDataSetup(Connection* data) {
    SetNoLinger(data->Socket());
    SetSocketTimeouts(data->Socket(), m_transferTimeout);
    if (!m_secureData) return kFtpOk;
    const FtpResult status = data->StartTls(*m_tls, false, kDataReadAhead);
    if (status != kFtpOk) {
        m_log.Write(data->TlsError());
        data->Close();
    }
    return status;
}

// EPSV is tried when FEAT offered it or the server is on IPv6, unless it was refused before; a
// refusal is remembered and PASV follows, while any other unusable answer ends the attempt.
FtpResult FtpClient::OpenPassive(Connection* data) {
    int code = 0;
    FtpResult status = kFtpOk;
    SocketAddress target = m_peer;
    bool haveTarget = false;
    if ((m_featEpsv || m_peer.Family() == AF_INET6) && !m_epsvRefused) {
        status = Command("EPSV", &code);
        if (status != kFtpOk) return status;
        uint16_t port = 0;
        // The host stays the control connection's peer and only the port changes.
        if (code == 229 && ParseEpsv(m_replyText, &port)) {
            target.SetPort(port);
            haveTarget = true;
        } else if (IsRefusedCommand(code)) {
            m_epsvRefused = true;
        } else {
            return code == 229 ? kFtpBadReply : MapReply(code);
        }
    }
    if (!haveTarget) {
        // PASV can only name an IPv4 host, so an IPv6 server without a working EPSV has no passive
        // data connection.
        if (m_peer.Family() != AF_INET) return kFtpBadReply;
        status = Command("PASV", &code);
        if (status != kFtpOk) return status;
        uint8_t n[6];
        if (code != 227 || !ParsePasv(m_replyText, n)) return kFtpBadReply;
        // The address in the reply is not trusted: a server (or whoever altered the reply) could
        // point the client at any host. The data connection goes to the server we are talking to.
        const uint32_t named = (uint32_t(n[0]) << 24) | (uint32_t(n[1]) << 16) | (uint32_t(n[2]) << 8) | n[3];
        // The control peer is IPv4 here, so its address is read in host order to compare it with
        // the one named; a mismatch is only logged.
        const uint32_t peer = ntohl(reinterpret_cast<const sockaddr_in*>(&m_peer.storage)->sin_addr.s_addr);
        if (named != peer)
            m_log.Format("PASV named %u.%u.%u.%u; using the server's address %s", n[0], n[1], n[2], n[3],
                         m_peer.HostText().c_str());
        target.SetPort(static_cast<uint16_t>(n[4] * 256 + n[5]));
    }
    UniqueSocket socket;
    // Passes kDataSocketBuffer so the buffers are sized before the connect.
    status = ConnectTo(target, kDataConnectTimeoutMs, &socket, kDataSocketBuffer);
    if (status != kFtpOk) {
        m_log.Format("DataConnectErr %d", status);
        return status;
    }
    *data = Connection(std::move(socket));
    return kFtpOk;
}

// Sets up the data connection, sends the verb and accepts only 125 or 150; *reply holds the verb's
// code even on failure, so BeginList can tell a refused MLSD apart.
FtpResult FtpClient::StartTransfer(const char* verb, const std::string* argument, int* reply) {
    *reply = 0;
    if (m_data.IsOpen() || m_listing) return kFtpBusy;
    if (!m_connected) return kFtpNotConnected;
    Connection data;
    UniqueSocket listener;
    int code = 0;
    FtpResult status = kFtpOk;
    if (m_passive) {
        status = OpenPassive(&data);
    } else {
        SocketAddress bound;
        // Active mode listens on the local address of the control connection.
        status = ListenOn(m_local, &listener, &bound, kDataSocketBuffer);
        if (status != kFtpOk) return status;
        bool announced = false;
        if (m_featEprt || bound.Family() == AF_INET6) {
            const std::string eprt = (bound.Family() == AF_INET6 ? "|2|" : "|1|") + bound.HostText() + "|" +
                                     std::to_string(bound.Port()) + "|";
            status = Command("EPRT", &eprt, &code);
            if (status != kFtpOk) return status;
            announced = code == 200;
            if (!announced && (bound.Family() == AF_INET6 || !IsRefusedCommand(code))) return MapReply(code);
        }
        if (!announced) {
            const uint32_t address =
                ntohl(reinterpret_cast<const sockaddr_in*>(&bound.storage)->sin_addr.s_addr);
            char port[64];
            snprintf(port, sizeof(port), "%u,%u,%u,%u,%u,%u", address >> 24, (address >> 16) & 0xFF,
                     (address >> 8) & 0xFF, address & 0xFF, bound.Port() >> 8, bound.Port() & 0xFF);
            status = Command("PORT", port, &code);
            if (status != kFtpOk) return status;
            if (code != 200) return MapReply(code);
        }
    }
    // Only a failed OpenPassive reaches this check with an error.
    if (status != kFtpOk) return status;

    status = Command(verb, argument, &code);
    if (status != kFtpOk) return status;
    *reply = code;
    if (code != 125 && code != 150) return MapReply(code);
    if (!m_passive) {
        UniqueSocket accepted;
        // Only a connection from the server's own address is accepted.
        status = AcceptFrom(listener.Get(), m_peer, kDataConnectTimeoutMs, &accepted);
        if (status != kFtpOk) {
            // The server will still answer the command: the control connection is out of step.
            m_log.Format("AcceptErr %d", status);
            return ControlFailed(status);
        }
        data = Connection(std::move(accepted));
    }
    status = FinishDataSetup(&data);
    // The server has already promised a transfer, so a failed TLS setup also leaves the control
    // connection out of step.
    if (status != kFtpOk) return ControlFailed(status);
    m_data = std::move(data);
    return kFtpOk;
}

// With `complete`, the sending side is shut down and the server's final reply (226 or 250) decides
// the result; otherwise the data connection is closed and ABOR is sent.
FtpResult FtpClient::CloseData(bool complete, bool sending) {
    if (!m_data.IsOpen()) return kFtpOk;
    int code = 0;
    if (complete) {
        const FtpResult finished = m_data.FinishSending();
        if (finished != kFtpOk) m_log.Format("SockShutdownErr 0x%x", static_cast<unsigned>(finished));
        // A download's shutdown error is only logged, because its data already arrived.
        if (sending && finished != kFtpOk) {
            // The end of an upload did not reach the server: what it has is not the file.
            m_data.Close();
            complete = false;
        } else {
            const FtpResult status = ReadReply(&code);
            m_data.Close();
            if (status != kFtpOk) return status;
            return code == 226 || code == 250 ? kFtpOk : MapReply(code);
        }
    }
    m_data.Close();
    FtpResult status = Command("ABOR", &code);
    // After ABOR two replies are read, Command's and this one; their codes are not checked.
    if (status == kFtpOk) status = ReadReply(&code);
    // An abandoned download counts as success once both replies arrive.
    if (status == kFtpOk && sending) return kFtpBadReply; // an upload that did not finish is a failure
    return status;
}

FtpResult FtpClient::BeginList(const wchar_t* directory, bool foldersOnly) {
    if (m_data.IsOpen() || m_listing) return kFtpBusy;
    auto reader = std::make_unique<ListingReader>();
    // The clock is read once here so that every line of this listing places year-less dates
    // against the same time.
    reader->clock = m_clock();
    reader->foldersOnly = foldersOnly;
    // Directory change, then transfer type 1, then MLSD if FEAT offered it and it was not refused,
    // else LIST.
    FtpResult status = ChangeDirectory(directory, true);
    if (status == kFtpOk) status = SetTransferType(1);
    if (status != kFtpOk) return status;
    int code = 0;
    if (m_featMlsd && !m_mlsdRefused) {
        status = StartTransfer("MLSD", nullptr, &code);
        // m_connected is tested because after a control failure the code may not belong to a reply
        // at all.
        if (status == kFtpOk)
            reader->mlsd = true;
        else if (m_connected && IsRefusedCommand(code))
            m_mlsdRefused = true;
        else
            return status;
    }
    if (!reader->mlsd) status = StartTransfer("LIST", nullptr, &code);
    if (status != kFtpOk) return status;
    m_listing = std::move(reader);
    return kFtpOk;
}

// Hands out lines from the buffer window [start, end); a returned pointer is only valid until the
// next call, which may move or resize the buffer.
FtpResult FtpClient::NextListLine(const char** line, size_t* length) {
    ListingReader& r = *m_listing;
    for (;;) {
        char* begin = r.buffer.data() + r.start;
        const size_t available = r.end - r.start;
        char* lf = static_cast<char*>(memchr(begin, '\n', available));
        if (lf != nullptr) {
            size_t size = static_cast<size_t>(lf - begin);
            r.start += size + 1;
            // The line end that finishes an over-long, discarded line is consumed without
            // returning anything.
            if (r.discarding) {
                r.discarding = false;
                continue;
            }
            // A trailing '\r' is stripped, so both CRLF and bare LF lines work.
            if (size > 0 && begin[size - 1] == '\r') --size;
            *line = begin;
            *length = size;
            return kFtpOk;
        }
        if (r.ended) {
            // The last line may lack its line end.
            if (available == 0 || r.discarding) return kFtpNoData;
            r.start = r.end;
            *line = begin;
            *length = available;
            return kFtpOk;
        }
        // Unread bytes move to the front before more are received, so a line never straddles the
        // buffer's end.
        if (r.start > 0) {
            memmove(r.buffer.data(), begin, available);
            r.start = 0;
            r.end = available;
        }
        if (r.end == r.buffer.size()) {
            if (r.buffer.size() < kListingLineLimit) {
                r.buffer.resize(r.buffer.size() + kListingGrowth);
            } else {
                m_log.Write("ListLineTooLong");
                r.discarding = true;
                // Dropping everything keeps memory bounded; reading continues at the buffer's
                // start until the next line end.
                r.end = 0;
            }
        }
        size_t got = 0;
        const FtpResult status = m_data.Receive(r.buffer.data() + r.end, r.buffer.size() - r.end, &got);
        if (status != kFtpOk) return status;
        // A receive of zero bytes means the server closed the data connection; EndList then reads
        // the final reply instead of sending ABOR.
        if (got == 0) r.ended = true;
        r.end += got;
    }
}

// Loops until one line yields a usable entry; kFtpNoData or an error from NextListLine ends the
// listing.
FtpResult FtpClient::NextListEntry(FtpListEntry* entry) {
    if (!m_listing) return kFtpNoData;
    for (;;) {
        const char* line = nullptr;
        size_t length = 0;
        const FtpResult status = NextListLine(&line, &length);
        if (status != kFtpOk) return status;
        ListEntry parsed;
        const int read = m_listing->mlsd ? ParseMlsdLine(&parsed, line, length)
                                         : ParseListLine(&parsed, line, length, m_listing->clock);
        // Lines the parser cannot read, such as "total" lines or blanks, are skipped silently.
        if (!read) continue;
        // The name is exactly what the parser found: a name may begin with blanks, and without them
        // it would name another file (or none).
        const char* name = parsed.name;
        const size_t nameLength = parsed.nameLength;
        std::wstring converted;
        if (!FromWire(name, nameLength, &converted)) continue;
        if (converted.size() > kMaxNameCharacters) {
            // Only the first 64 bytes of the name go to the log.
            m_log.Write("NameTooLong " + std::string(name, std::min<size_t>(nameLength, 64)) + "...");
            continue;
        }
        if (!IsUsableListName(converted.data(), converted.size())) continue;
        if (m_listing->foldersOnly && !parsed.directory) continue;
        entry->name = std::move(converted);
        entry->directory = parsed.directory;
        entry->size = parsed.size;
        entry->time = parsed.time;
        return kFtpOk;
    }
}

FtpResult FtpClient::EndList() {
    if (!m_listing) return kFtpOk;
    // A listing left before its end is aborted by CloseData.
    const bool complete = m_listing->ended;
    m_listing.reset();
    return CloseData(complete, false);
}

// Uses transfer type 2, builds the wire path and starts STOR or RETR; the stream keeps a pointer
// to this client and moves bytes over m_data.
FtpResult FtpClient::OpenTransfer(const wchar_t* path, bool forWriting, uint64_t expectedSize,
                                  std::unique_ptr<FtpTransferStream>* stream) {
    if (m_data.IsOpen() || m_listing) return kFtpBusy;
    FtpResult status = SetTransferType(2);
    std::string built;
    if (status == kFtpOk) status = BuildPath(path, &built);
    int code = 0;
    if (status == kFtpOk) status = StartTransfer(forWriting ? "STOR" : "RETR", &built, &code);
    if (status != kFtpOk) return status;
    stream->reset(new FtpTransferStream(this, forWriting, expectedSize));
    return kFtpOk;
}

FtpResult FtpClient::CloseTransfer(std::unique_ptr<FtpTransferStream> stream) {
    if (!stream) return kFtpOk;
    // The stream's own failure outranks the result of closing.
    const bool failed = stream->m_status != kFtpOk;
    // A download that ended short still ended: the server's reply to it keeps the control connection
    // in step, and no ABOR is needed.
    const bool ended = stream->m_complete && (!failed || stream->m_status == kFtpReadFault);
    const FtpResult status = CloseData(ended, stream->m_writing);
    return failed ? stream->m_status : status;
}

// With whole-buffer reads it loops until `size` bytes are in or the server ends the data; a stream
// opened for writing fails with kFtpBusy.
size_t FtpTransferStream::Read(void* buffer, size_t size) {
    if (m_writing || !m_client->m_data.IsOpen()) {
        m_status = m_writing ? kFtpBusy : kFtpNoData;
        return 0;
    }
    auto* bytes = static_cast<char*>(buffer);
    size_t total = 0;
    do {
        size_t got = 0;
        const FtpResult status = m_client->m_data.Receive(bytes + total, size - total, &got);
        if (status != kFtpOk) {
            m_status = status;
            m_client->m_log.Format("DataRcvErr 0x%x", static_cast<unsigned>(status));
            return 0;
        }
        // The end of the data is recorded, and the bytes gathered before it are still returned.
        if (got == 0) {
            m_complete = true;
            break;
        }
        total += got;
    } while (m_wholeBuffer && total < size);
    m_moved += total;
    // In stream mode only the end of the data connection ends the file: a file that grew since its
    // size was asked arrives whole. Fewer bytes than announced is a cut transfer, not a smaller file.
    if (m_complete && m_moved < m_expected) {
        m_status = kFtpReadFault;
        m_client->m_log.Format("DataShort %llu of %llu", static_cast<unsigned long long>(m_moved),
                               static_cast<unsigned long long>(m_expected));
    }
    return total;
}

size_t FtpTransferStream::Write(const void* buffer, size_t size) {
    if (!m_writing || !m_client->m_data.IsOpen()) {
        m_status = m_writing ? kFtpNoData : kFtpBusy;
        return 0;
    }
    // Send is expected to move all `size` bytes or fail, so on success the full count is added.
    const FtpResult status = m_client->m_data.Send(buffer, size);
    if (status != kFtpOk) {
        m_status = status;
        m_client->m_log.Format("DataSendErr 0x%x", static_cast<unsigned>(status));
        return 0;
    }
    m_moved += size;
    return size;
}

} // namespace ftp
