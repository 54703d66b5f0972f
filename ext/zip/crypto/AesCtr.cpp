// Key stream in batches of blocks, so the hardware path keeps several blocks in flight.
#include "crypto/AesCtr.h"

#include <string.h>
#include <windows.h>

namespace zip {

bool AesCtr::SetKey(const uint8_t* key, size_t length) {
    // Marking the stream used up makes the next Apply refill from counter 1.
    m_counter = 0;
    m_position = sizeof(m_stream);
    return m_aes.SetKey(key, length);
}

void AesCtr::Refill() {
    // Zeroing leaves bytes 8 to 15 of each counter block zero; counter 1 gives 01 followed by
    // fifteen zero bytes.
    memset(m_stream, 0, sizeof(m_stream));
    for (size_t i = 0; i < kBatchBlocks; ++i) {
        ++m_counter;
        for (int b = 0; b < 8; ++b)
            m_stream[i * 16 + b] = static_cast<uint8_t>(m_counter >> (8 * b));
    }
    // One call enciphers all 16 blocks in place, 256 bytes of key stream.
    m_aes.EncryptBlocks(m_stream, m_stream, kBatchBlocks);
    m_position = 0;
}

void AesCtr::Apply(uint8_t* data, size_t size) {
    while (size > 0) {
        // Unused key stream carries over between calls, so data may be split at any byte boundary.
        if (m_position == sizeof(m_stream)) Refill();
        size_t take = sizeof(m_stream) - m_position;
        if (take > size) take = size;
        const uint8_t* key = m_stream + m_position;
        size_t i = 0;
        // Eight bytes at a time through memcpy, which needs no alignment; the byte loop finishes
        // the rest.
        for (; i + 8 <= take; i += 8) {
            uint64_t a, b;
            memcpy(&a, data + i, 8);
            memcpy(&b, key + i, 8);
            a ^= b;
            memcpy(data + i, &a, 8);
        }
        for (; i < take; ++i)
            data[i] ^= key[i];
        data += take;
        size -= take;
        m_position += take;
    }
}

void AesCtr::Wipe() {
    m_aes.Wipe();
    SecureZeroMemory(m_stream, sizeof(m_stream));
    m_counter = 0;
    m_position = sizeof(m_stream);
}

} // namespace zip
