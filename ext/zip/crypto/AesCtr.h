// The counter mode of WinZip AES: a 16-byte counter block whose first 8 bytes are a little-endian
// number incremented before each block (the first block uses 1); the key stream is its encryption.
// Encrypting and decrypting are the same XOR.
#pragma once

#include "crypto/Aes.h"

namespace zip {

class AesCtr {
  public:
    bool SetKey(const uint8_t* key, size_t length);
    void Apply(uint8_t* data, size_t size);
    void Wipe();

  private:
    void Refill();

    static constexpr size_t kBatchBlocks = 16;
    Aes m_aes;
    uint64_t m_counter = 0;
    alignas(16) uint8_t m_stream[kBatchBlocks * Aes::kBlockLength] = {};
    size_t m_position = sizeof(m_stream);
};

} // namespace zip
