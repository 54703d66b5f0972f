// The encryption of one entry's data: none, the traditional cipher, or WinZip AES. It reads or
// makes the bytes in front of the data (12-byte header; salt and verification value) and the
// authentication code after it.
#pragma once

#include "archive/ZipStatus.h"
#include "crypto/TraditionalCipher.h"
#include "crypto/WinZipAes.h"
#include "streams/Secret.h"

namespace zip {

enum class Cipher : uint8_t { None, Traditional, Aes };

class EntryCipher {
  public:
    static constexpr size_t kMaxHeaderLength = 16 + WinZipAes::kVerifierLength;

    // Bytes in front of the data.
    static size_t HeaderLength(Cipher cipher, int aesStrength);
    // Bytes after the data (the authentication code).
    static size_t TrailerLength(Cipher cipher);

    Cipher Kind() const { return m_kind; }

    // Checks the password against `header`: ZIP_E_BAD_PASSWORD when it is empty, when the check byte
    // or verification value differs, or when the AES strength is not 1 to 3.
    Status StartRead(Cipher cipher, int aesStrength, uint8_t checkByte, const SecretBytes& password,
                     const uint8_t* header);
    // Makes the header for a new entry into `header` (HeaderLength bytes) from the system's random
    // source; the traditional header ends with the low and high byte of `dosTime`.
    Status StartWrite(Cipher cipher, int aesStrength, uint32_t dosTime, const SecretBytes& password,
                      uint8_t* header);

    void Encrypt(uint8_t* data, size_t size);
    void Decrypt(uint8_t* data, size_t size);
    // AES: bytes that count for the authentication code but are not deciphered.
    void Authenticate(const uint8_t* data, size_t size);
    void AuthCode(uint8_t code[WinZipAes::kAuthCodeLength]);
    void Reset();

  private:
    Cipher m_kind = Cipher::None;
    TraditionalCipher m_traditional;
    WinZipAes m_aes;
};

} // namespace zip
