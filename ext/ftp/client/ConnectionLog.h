// The connection log: what was sent and received on the control connection, for the user to save
// when something failed. Passwords never enter it (FtpClient masks PASS before logging).
#pragma once

#include <string>

namespace ftp {

class ConnectionLog {
  public:
    // A long session keeps its beginning: that is the part the user saves.
    static constexpr size_t kLimit = 1 << 20;

    void Clear() {
        m_text.clear();
        m_text.reserve(5000);
    }
    // Appends `text`, and a line end when it has none.
    void Write(const std::string& text);
    // printf-style, at most 512 bytes.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const std::string& Text() const noexcept { return m_text; }

  private:
    std::string m_text;
};

} // namespace ftp
