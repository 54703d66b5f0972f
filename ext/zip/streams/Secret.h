// Password bytes: held only as long as a key is being made, and overwritten when dropped.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace zip {

class SecretBytes {
  public:
    SecretBytes() = default;
    ~SecretBytes() { Wipe(); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    // The whole password in the device's ANSI code page (UTF-8 when it has characters the code
    // page lacks); every byte of it is used, however long.
    bool AssignPassword(const wchar_t* password);
    void Assign(const uint8_t* bytes, size_t size);
    const uint8_t* Data() const { return m_bytes.data(); }
    size_t Size() const { return m_bytes.size(); }
    bool Empty() const { return m_bytes.empty(); }
    void Wipe();

  private:
    std::vector<uint8_t> m_bytes;
};

} // namespace zip
