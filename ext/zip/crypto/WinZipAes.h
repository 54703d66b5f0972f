// The WinZip AES entry cipher: keys from PBKDF2-HMAC-SHA1 over the password and a per-entry salt,
// AES in counter mode, and an HMAC-SHA1 over the enciphered bytes whose first 10 bytes follow
// the data as its authentication code.
#pragma once

#include "crypto/AesCtr.h"
#include "crypto/HmacSha1.h"

namespace zip {

class WinZipAes {
  public:
    static constexpr size_t kVerifierLength = 2;
    static constexpr size_t kAuthCodeLength = 10;
    static constexpr uint32_t kIterations = 1000;

    // Strength 1, 2, 3: 128-, 192-, 256-bit keys.
    static bool ValidStrength(int strength) { return strength >= 1 && strength <= 3; }
    static size_t KeyLength(int strength) { return 8 * (strength + 1); }
    static size_t SaltLength(int strength) { return 4 * (strength + 1); }

    // Derives the keys; `verifier` receives the 2-byte password verification value.
    bool Init(int strength, const uint8_t* password, size_t passwordLength, const uint8_t* salt,
              uint8_t verifier[kVerifierLength]);
    // Writing: enciphers, then authenticates the enciphered bytes.
    void Encrypt(uint8_t* data, size_t size);
    // Reading: authenticates the enciphered bytes, then deciphers.
    void Decrypt(uint8_t* data, size_t size);
    // Only authenticates (bytes that are skipped, never deciphered).
    void Authenticate(const uint8_t* data, size_t size) { m_mac.Update(data, size); }
    void AuthCode(uint8_t code[kAuthCodeLength]);
    void Wipe();

  private:
    AesCtr m_ctr;
    HmacSha1 m_mac;
};

} // namespace zip
