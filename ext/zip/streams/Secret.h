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

    // The whole password as UTF-8; every byte of it is used, however long. False (and empty) when
    // the text is not valid UTF-16: a lone surrogate would otherwise turn into U+FFFD and
    // different passwords would make the same key. Null or "" give no bytes.
    bool AssignUtf8(const wchar_t* password);
    // The whole password in a Win32 code page (CP_ACP, CP_OEMCP or a number). False (and empty)
    // when a character has no form there.
    bool AssignInCodePage(const wchar_t* password, uint32_t codePage);
    bool SameAs(const SecretBytes& other) const { return m_bytes == other.m_bytes; }
    void Assign(const uint8_t* bytes, size_t size);
    const uint8_t* Data() const { return m_bytes.data(); }
    size_t Size() const { return m_bytes.size(); }
    bool Empty() const { return m_bytes.empty(); }
    void Wipe();

  private:
    std::vector<uint8_t> m_bytes;
};

} // namespace zip
