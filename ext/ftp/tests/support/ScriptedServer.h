// A loopback FTP server that follows a script, for the client's protocol rules that real servers do
// not show on demand (what exactly is sent, odd replies). It runs on its own thread: it sends the
// greeting, then for each step reads one command, checks it and sends the step's reply. A reply
// holding "{pasv}" opens a data listener and names it as the six PASV numbers; a step with data sends
// the first line of its reply, then the data on the next data connection, then the rest.
#pragma once

#include <winsock2.h>

#include <string>
#include <thread>
#include <vector>

namespace ftptest {

struct Step {
    Step(std::string expect, std::string reply, std::string data = std::string(), bool withData = false)
        : expect(std::move(expect)), reply(std::move(reply)), data(std::move(data)), withData(withData) {}
    std::string expect; // the command line without CR LF; a final '*' matches any rest
    std::string reply;  // lines with their CR LF
    std::string data;   // sent on a data connection when `withData`
    bool withData;
};

class ScriptedServer {
  public:
    ScriptedServer(std::string greeting, std::vector<Step> steps);
    ~ScriptedServer();
    uint16_t Port() const { return m_port; }
    // Waits until the client has closed the connection (or 10 s) and returns every command line
    // received, including those after the script.
    std::vector<std::string> Received();
    // Empty when every command matched its step.
    std::string Mismatch();

  private:
    void Run();
    bool ReadLine(SOCKET s, std::string* line);

    std::string m_greeting;
    std::vector<Step> m_steps;
    SOCKET m_listener = INVALID_SOCKET;
    SOCKET m_dataListener = INVALID_SOCKET;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::vector<std::string> m_received;
    std::string m_mismatch;
    std::string m_pending;
};

} // namespace ftptest
