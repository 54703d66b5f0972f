// The SHA-1 block function on the processor's SHA extensions: four rounds per instruction, with
// the message schedule in registers. Called only when CPUID reports the extensions.
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

namespace zip {

#define ZIP_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

namespace {

ZIP_SHA_TARGET inline __m128i FourRounds(__m128i abcd, __m128i e, int group) {
    // The round function is an immediate operand, hence one call per constant.
    switch (group / 5) {
    case 0:
        return _mm_sha1rnds4_epu32(abcd, e, 0);
    case 1:
        return _mm_sha1rnds4_epu32(abcd, e, 1);
    case 2:
        return _mm_sha1rnds4_epu32(abcd, e, 2);
    default:
        return _mm_sha1rnds4_epu32(abcd, e, 3);
    }
}

} // namespace

ZIP_SHA_TARGET void Sha1CompressHardware(uint32_t state[5], const uint8_t* blocks, size_t count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abcdStart = abcd, eStart = e;
        __m128i w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
                                    byteSwap);
        __m128i previous = abcd;
        for (int group = 0; group < 20; ++group) {
            if (group >= 4) {
                __m128i& next = w[group & 3];
                next = _mm_sha1msg1_epu32(next, w[(group + 1) & 3]);
                next = _mm_xor_si128(next, w[(group + 2) & 3]);
                next = _mm_sha1msg2_epu32(next, w[(group + 3) & 3]);
            }
            const __m128i input =
                group == 0 ? _mm_add_epi32(e, w[0]) : _mm_sha1nexte_epu32(previous, w[group & 3]);
            previous = abcd;
            abcd = FourRounds(abcd, input, group);
        }
        e = _mm_sha1nexte_epu32(previous, eStart);
        abcd = _mm_add_epi32(abcd, abcdStart);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

} // namespace zip
