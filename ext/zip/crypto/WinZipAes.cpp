// Key layout of the derived bytes: AES key, HMAC key, 2-byte verification value.
#include "crypto/WinZipAes.h"
#include "crypto/Pbkdf2.h"

#include <windows.h>

namespace zip {

bool WinZipAes::Init(int strength, const uint8_t* password, size_t passwordLength, const uint8_t* salt,
                     uint8_t verifier[kVerifierLength]) {
    // An invalid strength returns before verifier is written.
    if (!ValidStrength(strength)) return false;
    const size_t keyLength = KeyLength(strength);
    // Sized for strength 3: two 32-byte keys plus the verifier. Strength 1 derives 34 bytes: 0-15
    // AES key, 16-31 HMAC key, 32-33 verifier.
    uint8_t derived[2 * 32 + kVerifierLength];
    Pbkdf2HmacSha1(password, passwordLength, salt, SaltLength(strength), kIterations, derived,
                   2 * keyLength + kVerifierLength);
    // KeyLength gives 16, 24 or 32 for valid strengths, the lengths Aes accepts.
    const bool keyed = m_ctr.SetKey(derived, keyLength);
    m_mac.SetKey(derived + keyLength, keyLength);
    verifier[0] = derived[2 * keyLength];
    verifier[1] = derived[2 * keyLength + 1];
    SecureZeroMemory(derived, sizeof(derived));
    return keyed;
}

void WinZipAes::Encrypt(uint8_t* data, size_t size) {
    m_ctr.Apply(data, size);
    m_mac.Update(data, size);
}

void WinZipAes::Decrypt(uint8_t* data, size_t size) {
    // The HMAC must see the ciphertext, so it runs before Apply deciphers in place.
    m_mac.Update(data, size);
    m_ctr.Apply(data, size);
}

void WinZipAes::AuthCode(uint8_t code[kAuthCodeLength]) {
    uint8_t full[HmacSha1::kLength];
    // Final also restarts the HMAC with the same key.
    m_mac.Final(full);
    for (size_t i = 0; i < kAuthCodeLength; ++i)
        code[i] = full[i];
    SecureZeroMemory(full, sizeof(full));
}

void WinZipAes::Wipe() {
    m_ctr.Wipe();
    m_mac.Wipe();
}

} // namespace zip
