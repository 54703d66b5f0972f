// The traditional PKWARE stream cipher: three 32-bit keys stirred by the password and by every
// plaintext byte. Weak by today's measure; kept because every archiver still reads it.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace zip {

class TraditionalCipher {
  public:
    // The 12-byte header that precedes the data of every entry enciphered this way.
    static constexpr size_t kHeaderLength = 12;

    void Init(const uint8_t* password, size_t length);
    void Encrypt(uint8_t* data, size_t size);
    void Decrypt(uint8_t* data, size_t size);
    // Forgets the keys (they are as good as the password).
    void Wipe();

  private:
    uint8_t KeyStreamByte() const {
        const uint32_t t = (m_keys[2] | 2) & 0xFFFF;
        return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    }
    void Stir(uint8_t plain);

    uint32_t m_keys[3] = {};
    const uint32_t* m_table = nullptr;
};

} // namespace zip
