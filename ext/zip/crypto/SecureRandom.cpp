// Salts and traditional headers must not be guessable: a predictable salt weakens AES key
// derivation and a predictable header helps known-plaintext attacks on the traditional cipher.
#include "crypto/SecureRandom.h"

#include <windows.h>
#include <bcrypt.h>

namespace zip {

bool SecureRandom(void* buffer, size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ULONG chunk = size > 0x10000000 ? 0x10000000 : static_cast<ULONG>(size);
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return false;
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

} // namespace zip
