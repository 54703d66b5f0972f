// The AES and SHA instruction paths need SSSE3 and SSE4.1 besides their own bits.
#include "crypto/CpuFeatures.h"

#include <cpuid.h>

namespace zip {
namespace {

struct Features {
    bool aes = false;
    bool sha = false;
    Features() {
        unsigned a, b, c, d;
        if (!__get_cpuid(1, &a, &b, &c, &d)) return;
        const bool ssse3 = (c & bit_SSSE3) != 0;
        const bool sse41 = (c & bit_SSE4_1) != 0;
        aes = (c & bit_AES) && ssse3 && sse41;
        if (__get_cpuid_max(0, nullptr) >= 7) {
            __cpuid_count(7, 0, a, b, c, d);
            sha = (b & bit_SHA) && ssse3 && sse41;
        }
    }
};

const Features& Detected() {
    static const Features features;
    return features;
}

} // namespace

bool CpuHasAesInstructions() {
    return Detected().aes;
}
bool CpuHasShaInstructions() {
    return Detected().sha;
}

} // namespace zip
