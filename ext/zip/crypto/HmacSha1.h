// HMAC-SHA1 (RFC 2104). The keyed inner and outer states are kept, so one key serves any number
// of messages (PBKDF2 runs thousands) without hashing the key again.
#pragma once

#include "crypto/Sha1.h"

namespace zip {

class HmacSha1 {
  public:
    static constexpr size_t kLength = Sha1::kDigestLength;

    void SetKey(const uint8_t* key, size_t length);
    // Starts a new message with the current key.
    void Restart();
    void Update(const void* data, size_t size) { m_inner.Update(data, size); }
    void Final(uint8_t mac[kLength]);
    void Wipe();

    // The states after the key's inner and outer pad blocks.
    const uint32_t* InnerState() const { return m_keyedInner.ChainingValue(); }
    const uint32_t* OuterState() const { return m_keyedOuter.ChainingValue(); }

  private:
    Sha1 m_keyedInner;
    Sha1 m_keyedOuter;
    Sha1 m_inner;
};

} // namespace zip
