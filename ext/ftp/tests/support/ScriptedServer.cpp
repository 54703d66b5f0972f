/*
 * Runs the scripted FTP server on loopback. The constructor starts Winsock, binds a listener to a
 * port the system picks, and only then starts Run on a thread, so Port() is valid as soon as
 * construction ends. Run accepts one control connection, sends the greeting, and walks the steps,
 * recording every line into m_received and any failure into m_mismatch. Received, Mismatch and the
 * destructor all join the thread first, so those members are read only after Run has finished.
 * m_pending carries bytes past a CR LF from one ReadLine call to the next.
 */
#include "support/ScriptedServer.h"

#include <ws2tcpip.h>

namespace ftptest {

namespace {

// The zeroed address leaves port 0, so the system picks a free port, and getsockname reads it
// back. The listener also gets a 10-second receive timeout.
SOCKET Listen(uint16_t* port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(s, 5);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    const DWORD timeout = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    return s;
}

// With a single socket in the set, select returns 1 only when a connection is waiting. A timeout
// or an error gives INVALID_SOCKET instead of blocking in accept.
SOCKET AcceptWithin(SOCKET listener, int seconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval wait = {seconds, 0};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1) return INVALID_SOCKET;
    return accept(listener, nullptr, nullptr);
}

// send may take only part of the text, so it loops; an error or a zero return stops it without a
// report.
void SendAll(SOCKET s, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const int sent = send(s, text.data() + done, static_cast<int>(text.size() - done), 0);
        if (sent <= 0) return;
        done += static_cast<size_t>(sent);
    }
}

// A trailing '*' turns the expectation into a prefix test: "RETR *" matches "RETR a.txt", and a
// line shorter than the prefix does not match. A lone "*" matches any line, even an empty one.
bool Matches(const std::string& expect, const std::string& line) {
    if (!expect.empty() && expect.back() == '*')
        return line.compare(0, expect.size() - 1, expect, 0, expect.size() - 1) == 0;
    return expect == line;
}

} // namespace

ScriptedServer::ScriptedServer(std::string greeting, std::vector<Step> steps)
    : m_greeting(std::move(greeting)), m_steps(std::move(steps)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = Listen(&m_port);
    m_thread = std::thread([this] { Run(); });
}

// Joining first blocks until Run ends (the client closes or a receive times out), so the sockets
// are closed only after Run stops using them. WSACleanup balances the constructor's WSAStartup.
ScriptedServer::~ScriptedServer() {
    if (m_thread.joinable()) m_thread.join();
    closesocket(m_listener);
    if (m_dataListener != INVALID_SOCKET) closesocket(m_dataListener);
    WSACleanup();
}

std::vector<std::string> ScriptedServer::Received() {
    if (m_thread.joinable()) m_thread.join();
    return m_received;
}

std::string ScriptedServer::Mismatch() {
    if (m_thread.joinable()) m_thread.join();
    return m_mismatch;
}

// Returns one line without its CR LF; a lone LF does not end a line. It returns false when the
// peer closes, on an error, or after the 10-second timeout.
bool ScriptedServer::ReadLine(SOCKET s, std::string* line) {
    for (;;) {
        const size_t end = m_pending.find("\r\n");
        if (end != std::string::npos) {
            *line = m_pending.substr(0, end);
            m_pending.erase(0, end + 2);
            return true;
        }
        char buffer[4096];
        const int got = recv(s, buffer, sizeof(buffer), 0);
        if (got <= 0) return false;
        m_pending.append(buffer, static_cast<size_t>(got));
    }
}

void ScriptedServer::Run() {
    // If no client connects within 10 seconds, Run records "no connection" and ends.
    SOCKET control = AcceptWithin(m_listener, 10);
    if (control == INVALID_SOCKET) {
        m_mismatch = "no connection";
        return;
    }
    // The timeout keeps a silent client from blocking ReadLine forever; after it, the script ends
    // as a mismatch.
    const DWORD timeout = 10000;
    setsockopt(control, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    SendAll(control, m_greeting);
    std::string line;
    for (const Step& step : m_steps) {
        if (!ReadLine(control, &line)) {
            m_mismatch = "connection ended before: " + step.expect;
            break;
        }
        // The line is recorded before it is matched, so a mismatching command also shows up in
        // Received.
        m_received.push_back(line);
        if (!Matches(step.expect, line)) {
            m_mismatch = "expected " + step.expect + ", received " + line;
            break;
        }
        std::string reply = step.reply;
        // Only the first "{pasv}" (6 characters) is replaced, with a fresh data listener that
        // closes any earlier one. Its port is written as two numbers, high byte and low byte: port
        // 50000 becomes "195,80", since 195 * 256 + 80 = 50000.
        const size_t placeholder = reply.find("{pasv}");
        if (placeholder != std::string::npos) {
            uint16_t port = 0;
            if (m_dataListener != INVALID_SOCKET) closesocket(m_dataListener);
            m_dataListener = Listen(&port);
            reply.replace(placeholder, 6,
                          "127,0,0,1," + std::to_string(port >> 8) + "," + std::to_string(port & 0xFF));
        }
        if (!step.withData) {
            SendAll(control, reply);
            continue;
        }
        // Splits the reply after its first CR LF: for "150 ...\r\n226 ...\r\n" the 150 line goes
        // out before the data and the 226 line after it.
        const size_t firstEnd = reply.find("\r\n") + 2;
        SendAll(control, reply.substr(0, firstEnd));
        // The data listener comes from this or an earlier step's "{pasv}". If the client does not
        // connect within 10 seconds, the data is skipped but the rest of the reply is still sent.
        SOCKET data = AcceptWithin(m_dataListener, 10);
        if (data != INVALID_SOCKET) {
            SendAll(data, step.data);
            // Shutting down the sending side tells the client that the data has ended before the
            // socket is closed.
            shutdown(data, SD_SEND);
            closesocket(data);
        }
        SendAll(control, reply.substr(firstEnd));
    }
    // Whatever the client sends after the script is recorded too (it should send nothing).
    while (ReadLine(control, &line))
        m_received.push_back(line);
    closesocket(control);
}

} // namespace ftptest
