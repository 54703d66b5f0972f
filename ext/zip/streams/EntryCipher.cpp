// Headers and password checks of both ciphers.
#include "streams/EntryCipher.h"
#include "crypto/SecureRandom.h"

#include <string.h>

namespace zip {

// Traditional entries carry a fixed header; AES entries carry the salt, whose length follows the
// strength, then the verification value. Cipher::None and any other value take no bytes.
size_t EntryCipher::HeaderLength(Cipher cipher, int aesStrength) {
    switch (cipher) {
    case Cipher::Traditional:
        return TraditionalCipher::kHeaderLength;
    case Cipher::Aes:
        return WinZipAes::SaltLength(aesStrength) + WinZipAes::kVerifierLength;
    default:
        return 0;
    }
}

size_t EntryCipher::TrailerLength(Cipher cipher) {
    return cipher == Cipher::Aes ? WinZipAes::kAuthCodeLength : 0;
}

// Reset comes first so keys from an earlier entry never survive; on every failure m_kind stays
// None, which makes Encrypt and Decrypt leave bytes unchanged.
Status EntryCipher::StartRead(Cipher cipher, int aesStrength, uint8_t checkByte, const SecretBytes& password,
                              const uint8_t* header) {
    Reset();
    if (cipher == Cipher::None) return kOk;
    if (password.Empty()) return ZIP_E_BAD_PASSWORD;
    if (cipher == Cipher::Traditional) {
        // The header is deciphered in a copy because the caller's bytes are const; the keys still
        // advance over all of it, so the data that follows deciphers from the right state.
        uint8_t copy[TraditionalCipher::kHeaderLength];
        memcpy(copy, header, sizeof(copy));
        m_traditional.Init(password.Data(), password.Size());
        m_traditional.Decrypt(copy, sizeof(copy));
        // Only one byte is compared, so this check cannot tell every wrong password from the right
        // one.
        if (copy[sizeof(copy) - 1] != checkByte) {
            m_traditional.Wipe();
            return ZIP_E_BAD_PASSWORD;
        }
        m_kind = cipher;
        return kOk;
    }
    if (!WinZipAes::ValidStrength(aesStrength)) return ZIP_E_BAD_PASSWORD;
    uint8_t verifier[WinZipAes::kVerifierLength];
    if (!m_aes.Init(aesStrength, password.Data(), password.Size(), header, verifier))
        return ZIP_E_BAD_PASSWORD;
    // The stored verification value follows the salt; Init wrote the one derived from the password
    // into verifier, and both bytes must match.
    const uint8_t* stored = header + WinZipAes::SaltLength(aesStrength);
    if (verifier[0] != stored[0] || verifier[1] != stored[1]) {
        m_aes.Wipe();
        return ZIP_E_BAD_PASSWORD;
    }
    m_kind = cipher;
    return kOk;
}

Status EntryCipher::StartWrite(Cipher cipher, int aesStrength, uint32_t dosTime, const SecretBytes& password,
                               uint8_t* header) {
    Reset();
    if (cipher == Cipher::None) return kOk;
    if (password.Empty()) return ZIP_E_BAD_PASSWORD;
    if (cipher == Cipher::Traditional) {
        // Random bytes, then the low and high byte of dosTime, which a reader compares as its
        // check byte; the whole header is then enciphered in place so the keys advance past it as
        // a reader's do.
        if (!SecureRandom(header, TraditionalCipher::kHeaderLength - 2)) return kErrNotSupported;
        header[10] = static_cast<uint8_t>(dosTime);
        header[11] = static_cast<uint8_t>(dosTime >> 8);
        m_traditional.Init(password.Data(), password.Size());
        m_traditional.Encrypt(header, TraditionalCipher::kHeaderLength);
        m_kind = cipher;
        return kOk;
    }
    // A bad strength is the caller's parameter error here, while StartRead reports it as a bad
    // password.
    if (!WinZipAes::ValidStrength(aesStrength)) return kErrInvalidParameter;
    const size_t saltLength = WinZipAes::SaltLength(aesStrength);
    if (!SecureRandom(header, saltLength)) return kErrNotSupported;
    if (!m_aes.Init(aesStrength, password.Data(), password.Size(), header, header + saltLength))
        return kErrInvalidParameter;
    m_kind = cipher;
    return kOk;
}

void EntryCipher::Encrypt(uint8_t* data, size_t size) {
    if (m_kind == Cipher::Traditional)
        m_traditional.Encrypt(data, size);
    else if (m_kind == Cipher::Aes)
        m_aes.Encrypt(data, size);
}

void EntryCipher::Decrypt(uint8_t* data, size_t size) {
    if (m_kind == Cipher::Traditional)
        m_traditional.Decrypt(data, size);
    else if (m_kind == Cipher::Aes)
        m_aes.Decrypt(data, size);
}

void EntryCipher::Authenticate(const uint8_t* data, size_t size) {
    if (m_kind == Cipher::Aes) m_aes.Authenticate(data, size);
}

// Reads the AES state whatever m_kind is; the stream calls it only after finding Kind() is Aes.
void EntryCipher::AuthCode(uint8_t code[WinZipAes::kAuthCodeLength]) {
    m_aes.AuthCode(code);
}

void EntryCipher::Reset() {
    if (m_kind == Cipher::Traditional) m_traditional.Wipe();
    if (m_kind == Cipher::Aes) m_aes.Wipe();
    m_kind = Cipher::None;
}

} // namespace zip
