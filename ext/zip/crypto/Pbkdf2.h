// PBKDF2 with HMAC-SHA1 (RFC 2898), the key derivation of WinZip AES.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace zip {

void Pbkdf2HmacSha1(const uint8_t* password, size_t passwordLength, const uint8_t* salt, size_t saltLength,
                    uint32_t iterations, uint8_t* out, size_t outLength);

} // namespace zip
