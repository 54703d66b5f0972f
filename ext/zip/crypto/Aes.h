// AES encryption (FIPS-197) with 128-, 192- and 256-bit keys. Only the forward cipher: counter
// mode, the one mode ZIP uses, never decrypts a block. The processor's AES instructions are used
// when CPUID reports them, the portable table code otherwise; both give the same bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace zip {

class Aes {
  public:
    static constexpr size_t kBlockLength = 16;

    // False for a key length other than 16, 24 or 32 bytes.
    bool SetKey(const uint8_t* key, size_t length);
    // Encrypts whole blocks; `in` and `out` may be the same buffer.
    void EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const;
    void Wipe();

    static bool HardwareAvailable();
    // Tests run both paths; production code never calls this.
    static void UseHardware(bool use);

  private:
    alignas(16) uint8_t m_roundKeyBytes[15 * 16] = {};
    uint32_t m_roundKeyWords[15 * 4] = {};
    int m_rounds = 0;
};

} // namespace zip
