// Key schedule and byte transform of the traditional cipher, as the ZIP application note gives them.
#include "crypto/TraditionalCipher.h"
#include "crypto/Crc32.h"

#include <windows.h>

namespace zip {

void TraditionalCipher::Init(const uint8_t* password, size_t length) {
    // The table is fetched here, so Init must come before Encrypt or Decrypt.
    m_table = Crc32Table();
    m_keys[0] = 0x12345678;
    m_keys[1] = 0x23456789;
    m_keys[2] = 0x34567890;
    for (size_t i = 0; i < length; ++i)
        Stir(password[i]);
}

// Key 0 takes a CRC step with the byte, key 1 a multiply-add with key 0's low byte, and key 2 a
// CRC step with key 1's top byte.
void TraditionalCipher::Stir(uint8_t plain) {
    m_keys[0] = Crc32Step(m_table, m_keys[0], plain);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = Crc32Step(m_table, m_keys[2], static_cast<uint8_t>(m_keys[1] >> 24));
}

void TraditionalCipher::Encrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        // Both directions stir with the plaintext byte: Encrypt saves it before overwriting,
        // Decrypt stirs after recovering it.
        const uint8_t plain = data[i];
        data[i] = plain ^ KeyStreamByte();
        Stir(plain);
    }
}

void TraditionalCipher::Decrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        data[i] ^= KeyStreamByte();
        Stir(data[i]);
    }
}

void TraditionalCipher::Wipe() {
    SecureZeroMemory(m_keys, sizeof(m_keys));
}

} // namespace zip
