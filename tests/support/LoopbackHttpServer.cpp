// Loopback HTTP server for tests.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "LoopbackHttpServer.h"

namespace testing_support {
namespace {

// A TCP socket bound to 127.0.0.1 on a port the system picks; 0 when that fails.
int BindLoopback(SOCKET* bound) {
    *bound = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Port 0 lets bind pick a free port; getsockname then reads back the port that was chosen.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    // On failure the socket may still be open in *bound. The server constructor closes it, and
    // RefusingLoopbackPort keeps it.
    if (*bound == INVALID_SOCKET || bind(*bound, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(*bound, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    // sin_port is in network byte order.
    return ntohs(address.sin_port);
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    WSADATA data;
    // Each object starts Winsock and its destructor calls WSACleanup, whether or not the socket
    // set-up succeeded.
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET listener = INVALID_SOCKET;
    m_port = BindLoopback(&listener);
    // On failure m_listener stays kNoSocket, so Running() is false and no thread starts. m_port
    // may still hold a port if only listen failed.
    if (!m_port || listen(listener, 8) != 0) {
        if (listener != INVALID_SOCKET) closesocket(listener);
        return;
    }
    m_listener = listener;
    // The thread starts last, after m_listener is set, because Loop reads it.
    m_thread = std::thread([this] { Loop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Loop checks m_stop at least every 100 ms between requests, but a request being answered can
    // hold up the join for as long as its 5 s receive timeout.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    // The listener is closed only after the join, so Loop never selects on a closed socket.
    if (m_listener != INVALID_SOCKET) closesocket(m_listener);
    WSACleanup();
}

std::wstring LoopbackHttpServer::Url(const std::string& path) const {
    // Each byte of the path becomes one wide character, so only ASCII paths come out correctly.
    return L"http://127.0.0.1:" + std::to_wstring(m_port) + std::wstring(path.begin(), path.end());
}

void LoopbackHttpServer::Serve(const std::string& path, const std::string& body, int status) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Replaces any earlier entry for the path. The lock orders this with Answer's lookup on the
    // server thread.
    m_content[path] = {status, body};
}

void LoopbackHttpServer::Loop() {
    // Waits in short steps so that destruction never blocks for long.
    while (!m_stop) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_listener, &readable);
        timeval wait{0, 100000};
        // Winsock ignores select's first argument. A timeout or an error goes back to check
        // m_stop.
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
        SOCKET client = accept(m_listener, nullptr, nullptr);
        if (client == INVALID_SOCKET) continue;
        // Requests are served one at a time on this thread, so a slow client delays the next one.
        Answer(client);
        closesocket(client);
    }
}

void LoopbackHttpServer::Answer(uintptr_t client) {
    std::string request;
    char buffer[4096];
    DWORD timeout = 5000;
    // The receive timeout makes recv fail, instead of blocking the loop for good, when a client
    // never finishes its headers.
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    // Reads until the blank line that ends the headers, or until 64 KiB. Any body is ignored. A
    // client that closes early gets no answer and is not counted.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const int got = recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0) return;
        request.append(buffer, got);
    }
    // Counted before the lookup, so unknown paths count too.
    ++m_requests;
    // The path is the second space-separated token of the request line, so "GET /a.bin HTTP/1.0"
    // gives "/a.bin". A line without two spaces gives "/". Query strings stay in the path and must
    // match a table entry exactly.
    const size_t start = request.find(' ');
    const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    const std::string path = end == std::string::npos ? "/" : request.substr(start + 1, end - start - 1);
    int status = 404;
    std::string body = "not found";
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_content.find(path);
        if (it != m_content.end()) {
            status = it->second.first;
            body = it->second.second;
        }
    }
    // The reason phrase is only "OK" below 400 and "Error" otherwise. The explicit length and
    // Connection: close let the client know where the body ends.
    const std::string head = "HTTP/1.0 " + std::to_string(status) + (status < 400 ? " OK" : " Error") +
                             "\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    const std::string answer = head + body;
    // send may accept only part of the buffer, so it is called again on the rest until everything
    // is sent or an error occurs.
    for (size_t sent = 0; sent < answer.size();) {
        const int n = send(client, answer.data() + sent, static_cast<int>(answer.size() - sent), 0);
        if (n <= 0) break;
        sent += n;
    }
    // Ends the sending side before Loop closes the socket, so the client sees the end of the
    // answer.
    shutdown(client, SD_SEND);
}

RefusingLoopbackPort::RefusingLoopbackPort() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET bound = INVALID_SOCKET;
    m_port = BindLoopback(&bound);
    // The socket is bound but never listened on and is kept until destruction, so connections to
    // the port are refused.
    m_socket = bound;
}

RefusingLoopbackPort::~RefusingLoopbackPort() {
    closesocket(m_socket);
    WSACleanup();
}

} // namespace testing_support
