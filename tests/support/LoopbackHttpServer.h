// A small HTTP server on 127.0.0.1 with a port chosen by the system, for tests of HTTP clients. It
// answers GET requests from a table of paths until it is destroyed.
#pragma once

#include <stdint.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool Running() const { return m_listener != kNoSocket; }
    int Port() const { return m_port; }
    // "http://127.0.0.1:<port><path>"
    std::wstring Url(const std::string& path) const;
    void Serve(const std::string& path, const std::string& body, int status = 200);
    int Requests() const { return m_requests; }

private:
    void Loop();
    void Answer(uintptr_t client);

    static constexpr uintptr_t kNoSocket = ~uintptr_t(0);

    uintptr_t m_listener = kNoSocket; // a SOCKET
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::mutex m_lock;
    std::map<std::string, std::pair<int, std::string>> m_content;
    std::thread m_thread;
};

// A loopback port that is bound but never listened on, for as long as the object lives: a connection
// to it is refused at once, and no other program can take the port meanwhile.
class RefusingLoopbackPort {
public:
    RefusingLoopbackPort();
    ~RefusingLoopbackPort();
    int Port() const { return m_port; }

private:
    uintptr_t m_socket;
    int m_port = 0;
};

} // namespace testing_support
