// Encrypted entries built with the library's own ciphers (checked against the published vectors
// and against the peers elsewhere).
#include "support/CipherEntries.h"
#include "crypto/TraditionalCipher.h"
#include "crypto/WinZipAes.h"

namespace ziptest {
namespace {

// The pointer aliases the string's storage and is valid only while that string lives unchanged.
const uint8_t* Bytes(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

} // namespace

RawEntry TraditionalEntry(const std::string& name, const std::string& content, const std::string& password,
                          bool deflate, const std::string& salt) {
    RawEntry entry = deflate ? DeflatedEntry(name, content) : StoredEntry(name, content);
    // The ten-byte header is `salt` cut or padded with '0', so "ab" becomes "ab00000000". Then
    // come the CRC's bits 16-23 and 24-31. Header and data are encrypted together in one pass.
    std::string payload = salt.substr(0, 10);
    payload.resize(10, '0');
    payload += static_cast<char>(entry.crc >> 16);
    payload += static_cast<char>(entry.crc >> 24);
    payload += entry.data;
    zip::TraditionalCipher cipher;
    cipher.Init(Bytes(password), password.size());
    cipher.Encrypt(reinterpret_cast<uint8_t*>(payload.data()), payload.size());
    entry.data = payload;
    // Bit 0 of the general purpose flags marks the entry as encrypted.
    entry.flags |= 1;
    return entry;
}

RawEntry AesEntry(const std::string& name, const std::string& content, const std::string& password,
                  int strength, int vendor, bool deflate) {
    RawEntry entry = deflate ? DeflatedEntry(name, content) : StoredEntry(name, content);
    std::string salt;
    // The salt is fixed bytes counting up from 0x40, with a length set by `strength`, so every run
    // gives the same ciphertext.
    for (size_t i = 0; i < zip::WinZipAes::SaltLength(strength); ++i)
        salt += static_cast<char>(0x40 + i);
    zip::WinZipAes aes;
    uint8_t verifier[2];
    aes.Init(strength, Bytes(password), password.size(), Bytes(salt), verifier);
    std::string body = entry.data;
    aes.Encrypt(reinterpret_cast<uint8_t*>(body.data()), body.size());
    uint8_t code[zip::WinZipAes::kAuthCodeLength];
    aes.AuthCode(code);
    // The stored data is laid out as salt, the two-byte password verifier, the ciphertext, then
    // the authentication code.
    entry.data = salt + std::string(reinterpret_cast<char*>(verifier), 2) + body +
                 std::string(reinterpret_cast<char*>(code), sizeof(code));
    entry.extra = AesExtra(vendor, strength, deflate ? 8 : 0);
    // Method 99 marks AES. The real method, 8 for deflate or 0 for stored, goes in the extra
    // field.
    entry.method = 99;
    entry.flags |= 1;
    // Vendor version 2 entries carry a CRC of 0.
    if (vendor == 2) entry.crc = 0;
    return entry;
}

} // namespace ziptest
