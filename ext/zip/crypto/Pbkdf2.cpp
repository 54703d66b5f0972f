// PBKDF2 over one keyed HMAC. After the first, every iteration hashes a 20-byte message, so each
// HMAC is exactly two block functions on prepared, padded blocks; no general hashing is needed.
#include "crypto/Pbkdf2.h"
#include "crypto/HmacSha1.h"

#include <string.h>
#include <windows.h>

namespace zip {
namespace {

// A block holding a 20-byte message after a 64-byte key block: the message, padding, length.
void PrepareBlock(uint8_t block[64]) {
    memset(block, 0, 64);
    block[20] = 0x80;
    const uint32_t bits = (64 + 20) * 8;
    block[62] = static_cast<uint8_t>(bits >> 8);
    block[63] = static_cast<uint8_t>(bits);
}

void StoreDigest(const uint32_t state[5], uint8_t* out) {
    for (int i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<uint8_t>(state[i] >> 24);
        out[4 * i + 1] = static_cast<uint8_t>(state[i] >> 16);
        out[4 * i + 2] = static_cast<uint8_t>(state[i] >> 8);
        out[4 * i + 3] = static_cast<uint8_t>(state[i]);
    }
}

} // namespace

void Pbkdf2HmacSha1(const uint8_t* password, size_t passwordLength, const uint8_t* salt, size_t saltLength,
                    uint32_t iterations, uint8_t* out, size_t outLength) {
    HmacSha1 hmac;
    hmac.SetKey(password, passwordLength);
    uint8_t inner[64], outer[64];
    PrepareBlock(inner);
    PrepareBlock(outer);
    uint8_t t[HmacSha1::kLength];
    uint32_t state[5];
    for (uint32_t block = 1; outLength > 0; ++block) {
        const uint8_t index[4] = {static_cast<uint8_t>(block >> 24), static_cast<uint8_t>(block >> 16),
                                  static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block)};
        hmac.Update(salt, saltLength);
        hmac.Update(index, sizeof(index));
        hmac.Final(outer); // U1
        memcpy(t, outer, sizeof(t));
        memcpy(inner, outer, HmacSha1::kLength);
        for (uint32_t i = 1; i < iterations; ++i) {
            memcpy(state, hmac.InnerState(), sizeof(state));
            Sha1::Compress(state, inner, 1);
            StoreDigest(state, outer);
            memcpy(state, hmac.OuterState(), sizeof(state));
            Sha1::Compress(state, outer, 1);
            StoreDigest(state, inner); // U(i+1), the next inner message
            for (size_t j = 0; j < sizeof(t); ++j)
                t[j] ^= inner[j];
        }
        const size_t take = outLength < sizeof(t) ? outLength : sizeof(t);
        memcpy(out, t, take);
        out += take;
        outLength -= take;
    }
    SecureZeroMemory(inner, sizeof(inner));
    SecureZeroMemory(outer, sizeof(outer));
    SecureZeroMemory(t, sizeof(t));
    SecureZeroMemory(state, sizeof(state));
    hmac.Wipe();
}

} // namespace zip
