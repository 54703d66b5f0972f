// AES rounds on the processor's AES instructions, four blocks in flight to hide their latency.
// Called only when CPUID reports the instructions.
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

namespace zip {

// The target attribute enables these intrinsics for the marked function only, without compiler
// flags for the whole program.
#define ZIP_AES_TARGET __attribute__((target("aes,sse4.1,ssse3")))

ZIP_AES_TARGET void AesEncryptBlocksHardware(const uint8_t* roundKeys, int rounds, const uint8_t* in,
                                             uint8_t* out, size_t blocks) {
    // rk holds rounds + 1 round keys, so rounds must not exceed 14.
    __m128i rk[15];
    for (int r = 0; r <= rounds; ++r)
        rk[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys + 16 * r));
    auto* src = reinterpret_cast<const __m128i*>(in);
    auto* dst = reinterpret_cast<__m128i*>(out);
    size_t i = 0;
    // Four independent blocks go through each round together, so the latency of one aesenc
    // overlaps the others.
    for (; i + 4 <= blocks; i += 4) {
        __m128i b0 = _mm_xor_si128(_mm_loadu_si128(src + i), rk[0]);
        __m128i b1 = _mm_xor_si128(_mm_loadu_si128(src + i + 1), rk[0]);
        __m128i b2 = _mm_xor_si128(_mm_loadu_si128(src + i + 2), rk[0]);
        __m128i b3 = _mm_xor_si128(_mm_loadu_si128(src + i + 3), rk[0]);
        // Round key 0 was XORed in above; rounds 1 to rounds - 1 are full rounds, and aesenclast
        // does the final round without MixColumns.
        for (int r = 1; r < rounds; ++r) {
            b0 = _mm_aesenc_si128(b0, rk[r]);
            b1 = _mm_aesenc_si128(b1, rk[r]);
            b2 = _mm_aesenc_si128(b2, rk[r]);
            b3 = _mm_aesenc_si128(b3, rk[r]);
        }
        _mm_storeu_si128(dst + i, _mm_aesenclast_si128(b0, rk[rounds]));
        _mm_storeu_si128(dst + i + 1, _mm_aesenclast_si128(b1, rk[rounds]));
        _mm_storeu_si128(dst + i + 2, _mm_aesenclast_si128(b2, rk[rounds]));
        _mm_storeu_si128(dst + i + 3, _mm_aesenclast_si128(b3, rk[rounds]));
    }
    // Zero to three leftover blocks, one at a time; every block is read before its output is
    // written, so in and out may coincide.
    for (; i < blocks; ++i) {
        __m128i b = _mm_xor_si128(_mm_loadu_si128(src + i), rk[0]);
        for (int r = 1; r < rounds; ++r)
            b = _mm_aesenc_si128(b, rk[r]);
        _mm_storeu_si128(dst + i, _mm_aesenclast_si128(b, rk[rounds]));
    }
}

} // namespace zip
