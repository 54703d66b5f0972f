// SHA-1 (FIPS 180, RFC 3174): the hash under HMAC-SHA1 and PBKDF2 of WinZip AES. Copyable, so
// that HMAC and PBKDF2 can keep a keyed state and restart from it.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace zip {

class Sha1 {
  public:
    static constexpr size_t kDigestLength = 20;
    static constexpr size_t kBlockLength = 64;

    Sha1() { Reset(); }
    void Reset();
    void Update(const void* data, size_t size);
    void Final(uint8_t digest[kDigestLength]);
    // Overwrites the state (it may hold key material).
    void Wipe();

    // The chaining value after whole blocks (PBKDF2 restarts from keyed states many times).
    const uint32_t* ChainingValue() const { return m_state; }

    // The block function, using the processor's SHA instructions when it has them.
    static void Compress(uint32_t state[5], const uint8_t* blocks, size_t count);
    static bool HardwareAvailable();
    // Tests run both block functions; production code never calls this.
    static void UseHardware(bool use);

  private:
    uint32_t m_state[5];
    uint64_t m_length;
    uint8_t m_block[kBlockLength];
    size_t m_used;
};

} // namespace zip
