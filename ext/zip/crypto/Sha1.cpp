// SHA-1 message padding and the portable block function.
#include "crypto/Sha1.h"
#include "crypto/CpuFeatures.h"

#include <string.h>
#include <windows.h>

namespace zip {

void Sha1CompressHardware(uint32_t state[5], const uint8_t* blocks, size_t count);

namespace {

// Callers pass n of 1, 5 or 30, so neither shift reaches 32.
inline uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

inline uint32_t LoadBigEndian(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Processes count consecutive 64-byte blocks, adding each block's result into state.
void CompressPortable(uint32_t state[5], const uint8_t* blocks, size_t count) {
    for (; count > 0; --count, blocks += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = LoadBigEndian(blocks + 4 * i);
        for (int i = 16; i < 80; ++i)
            w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            // Rounds 0-19, 20-39, 40-59 and 60-79 each use their own function and constant.
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const uint32_t t = Rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = Rotl(b, 30);
            b = a;
            a = t;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

// Chosen once during static initialization; CpuFeatures detects through a function-local static,
// so calling it this early is valid.
bool g_useHardware = CpuHasShaInstructions();

} // namespace

bool Sha1::HardwareAvailable() {
    return CpuHasShaInstructions();
}

// Asking for hardware on a processor without SHA instructions still selects the portable code.
void Sha1::UseHardware(bool use) {
    g_useHardware = use && CpuHasShaInstructions();
}

void Sha1::Compress(uint32_t state[5], const uint8_t* blocks, size_t count) {
    if (g_useHardware)
        Sha1CompressHardware(state, blocks, count);
    else
        CompressPortable(state, blocks, count);
}

void Sha1::Reset() {
    m_state[0] = 0x67452301;
    m_state[1] = 0xEFCDAB89;
    m_state[2] = 0x98BADCFE;
    m_state[3] = 0x10325476;
    m_state[4] = 0xC3D2E1F0;
    m_length = 0;
    m_used = 0;
}

// m_length counts every byte for the final length field. Buffered bytes are topped up to a block
// first; whole blocks of the input are then compressed without copying and the rest is buffered.
// Example: m_used 60 and size 100 take 4 bytes to finish the buffer, compress one 64-byte block
// straight from data and keep 32.
void Sha1::Update(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_length += size;
    if (m_used > 0) {
        const size_t take = size < kBlockLength - m_used ? size : kBlockLength - m_used;
        memcpy(m_block + m_used, bytes, take);
        m_used += take;
        bytes += take;
        size -= take;
        if (m_used < kBlockLength) return;
        Compress(m_state, m_block, 1);
        m_used = 0;
    }
    if (size >= kBlockLength) {
        Compress(m_state, bytes, size / kBlockLength);
        bytes += size - size % kBlockLength;
        size %= kBlockLength;
    }
    memcpy(m_block, bytes, size);
    m_used = size;
}

// After the 0x80 marker the last 8 bytes of a block must hold the bit length, big-endian. With 55
// bytes buffered the marker makes 56 and one block suffices; with 56 it makes 57, so that block is
// zero-filled and compressed and the length goes into a second one.
void Sha1::Final(uint8_t digest[kDigestLength]) {
    const uint64_t bits = m_length * 8;
    m_block[m_used++] = 0x80;
    if (m_used > kBlockLength - 8) {
        memset(m_block + m_used, 0, kBlockLength - m_used);
        Compress(m_state, m_block, 1);
        m_used = 0;
    }
    memset(m_block + m_used, 0, kBlockLength - 8 - m_used);
    for (int i = 0; i < 8; ++i)
        m_block[kBlockLength - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    Compress(m_state, m_block, 1);
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<uint8_t>(m_state[i] >> 24);
        digest[4 * i + 1] = static_cast<uint8_t>(m_state[i] >> 16);
        digest[4 * i + 2] = static_cast<uint8_t>(m_state[i] >> 8);
        digest[4 * i + 3] = static_cast<uint8_t>(m_state[i]);
    }
    // Reset leaves the object ready for a new message.
    Reset();
}

// The state is zeroed, not reinitialised: Reset or a copied keyed state must come before further
// use.
void Sha1::Wipe() {
    SecureZeroMemory(m_state, sizeof(m_state));
    SecureZeroMemory(m_block, sizeof(m_block));
    m_length = 0;
    m_used = 0;
}

} // namespace zip
