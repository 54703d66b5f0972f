// HMAC with the usual 0x36 / 0x5C pads; keys longer than a block are hashed first.
#include "crypto/HmacSha1.h"

#include <string.h>
#include <windows.h>

namespace zip {

void HmacSha1::SetKey(const uint8_t* key, size_t length) {
    // A key longer than 64 bytes is replaced by its 20-byte SHA-1 digest; any shorter key,
    // including an empty one, is zero-padded to a full block.
    uint8_t block[Sha1::kBlockLength] = {};
    if (length > Sha1::kBlockLength) {
        Sha1 hash;
        hash.Update(key, length);
        hash.Final(block);
    } else if (length > 0) {
        memcpy(block, key, length);
    }
    uint8_t pad[Sha1::kBlockLength];
    for (size_t i = 0; i < sizeof(pad); ++i)
        pad[i] = block[i] ^ 0x36;
    // Each keyed state absorbs exactly one block, so its chaining value is complete and InnerState
    // and OuterState can be used by PBKDF2 directly.
    m_keyedInner.Reset();
    m_keyedInner.Update(pad, sizeof(pad));
    for (size_t i = 0; i < sizeof(pad); ++i)
        pad[i] = block[i] ^ 0x5C;
    m_keyedOuter.Reset();
    m_keyedOuter.Update(pad, sizeof(pad));
    SecureZeroMemory(block, sizeof(block));
    SecureZeroMemory(pad, sizeof(pad));
    Restart();
}

void HmacSha1::Restart() {
    m_inner = m_keyedInner;
}

void HmacSha1::Final(uint8_t mac[kLength]) {
    uint8_t innerDigest[kLength];
    m_inner.Final(innerDigest);
    // Copying keeps m_keyedOuter intact for later messages; Restart then readies the inner hash
    // for the next one.
    Sha1 outer = m_keyedOuter;
    outer.Update(innerDigest, sizeof(innerDigest));
    outer.Final(mac);
    SecureZeroMemory(innerDigest, sizeof(innerDigest));
    Restart();
}

void HmacSha1::Wipe() {
    m_keyedInner.Wipe();
    m_keyedOuter.Wipe();
    m_inner.Wipe();
}

} // namespace zip
