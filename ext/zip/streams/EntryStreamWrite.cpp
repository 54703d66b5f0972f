// Writing an entry. The caller's bytes are never changed: stored data that must be enciphered is
// copied through the stream's buffer first, deflated data is enciphered in the deflate output.
#include "streams/EntryStream.h"
#include "crypto/Crc32.h"
#include "streams/BlockDeflater.h"

#include <string.h>
#include <zlib.h>

namespace zip {

// The header is written at once through WriteAll, not EmitPacked, so m_packed leaves it out;
// m_overhead adds it and the AES trailer back in EndWrite.
Status EntryStream::BeginWrite(ByteStream* output, const EntryWritePlan& plan, const SecretBytes& password) {
    m_io = output;
    if (m_zlib) {
        // Deflate output always lands in the stream's own buffer, which EmitPacked then enciphers
        // in place.
        m_zlib->next_out = m_buffer.get();
        m_zlib->avail_out = m_bufferSize;
    }
    m_overhead = static_cast<uint32_t>(EntryCipher::HeaderLength(plan.cipher, plan.aesStrength) +
                                       EntryCipher::TrailerLength(plan.cipher));
    if (plan.cipher == Cipher::None) return kOk;
    uint8_t header[EntryCipher::kMaxHeaderLength];
    ZIP_RETURN_IF_FAILED(m_cipher.StartWrite(plan.cipher, plan.aesStrength, plan.dosTime, password, header));
    return WriteAll(*output, header,
                    static_cast<uint32_t>(EntryCipher::HeaderLength(plan.cipher, plan.aesStrength)));
}

// Enciphers in place, so data must be a buffer the stream owns; m_packed grows only when the write
// succeeds.
Status EntryStream::EmitPacked(uint8_t* data, uint32_t count) {
    m_cipher.Encrypt(data, count);
    const Status status = WriteAll(*m_io, data, count);
    if (status == kOk) m_packed += count;
    return status;
}

Status EntryStream::WriteStored(const uint8_t* data, uint32_t count) {
    if (m_cipher.Kind() == Cipher::None) {
        const Status status = WriteAll(*m_io, data, count);
        if (status == kOk) m_packed += count;
        return status;
    }
    // The caller's bytes are copied before enciphering. With a 45056-byte buffer, 100000 bytes go
    // out as 45056, 45056 and 9888.
    while (count > 0) {
        const uint32_t take = count < m_bufferSize ? count : m_bufferSize;
        memcpy(m_buffer.get(), data, take);
        ZIP_RETURN_IF_FAILED(EmitPacked(m_buffer.get(), take));
        data += take;
        count -= take;
    }
    return kOk;
}

Status EntryStream::WriteDeflated(const uint8_t* data, uint32_t count, int flush) {
    z_stream& z = *m_zlib;
    // zlib's next_in is not const, but deflate only reads the input.
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = count;
    for (;;) {
        const int code = deflate(&z, flush);
        if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR)
            return code == Z_MEM_ERROR ? kErrNoMemory : ZIP_E_STRUCTURE;
        // A full buffer is written and reused; the loop goes on until deflate leaves room, which
        // means it has taken all the input.
        if (z.avail_out == 0) {
            ZIP_RETURN_IF_FAILED(EmitPacked(m_buffer.get(), m_bufferSize));
            z.next_out = m_buffer.get();
            z.avail_out = m_bufferSize;
            continue;
        }
        // Room is left, so deflate took all the input; only the end of the data empties the buffer.
        if (flush != Z_FINISH) return kOk;
        if (code == Z_STREAM_END) {
            // The last, partial buffer goes out; next_out is reset so a reused stream starts with
            // an empty buffer.
            const uint32_t pending = m_bufferSize - z.avail_out;
            if (pending > 0) ZIP_RETURN_IF_FAILED(EmitPacked(m_buffer.get(), pending));
            z.next_out = m_buffer.get();
            z.avail_out = m_bufferSize;
            return kOk;
        }
        if (code == Z_BUF_ERROR) return ZIP_E_STRUCTURE;
    }
}

uint32_t EntryStream::Write(const void* buffer, uint32_t count, Status* error) {
    Status status = kOk;
    if (m_direction != Direction::Write || m_detached)
        status = kErrReadFault;
    else if (m_error != kOk)
        status = m_error;
    if (status == kOk && count > 0) {
        const auto* data = static_cast<const uint8_t*>(buffer);
        // The CRC is taken over the caller's uncompressed bytes, before any compressing or
        // enciphering.
        m_crc = Crc32Update(m_crc, data, count);
        if (m_blocks)
            status = m_blocks->Write(data, count, [this](uint8_t* packed, uint32_t size) {
                return EmitPacked(packed, size);
            });
        else
            status = m_zlib ? WriteDeflated(data, count, Z_NO_FLUSH) : WriteStored(data, count);
        if (status == kOk) m_count += count;
    }
    // The first error is kept in m_error, so every later Write and EndWrite reports it; error may
    // be null.
    if (status != kOk) {
        if (m_error == kOk) m_error = status;
        if (error) *error = status;
        return 0;
    }
    return count;
}

Status EntryStream::EndWrite(WrittenData* written) {
    if (m_detached) return kErrReadFault;
    if (m_error != kOk) return m_error;
    if (m_blocks) {
        const Status status =
            m_blocks->Finish([this](uint8_t* packed, uint32_t size) { return EmitPacked(packed, size); });
        if (status != kOk) return m_error = status;
    } else if (m_zlib) {
        const Status status = WriteDeflated(nullptr, 0, Z_FINISH);
        if (status != kOk) return m_error = status;
    }
    written->crc = m_crc;
    written->size = m_count;
    // m_packed holds the data bytes only: a traditional entry with 500 deflated bytes reports 512.
    written->packedSize = m_packed + m_overhead;
    // The code is only handed back; the caller writes it after the data.
    if (m_cipher.Kind() == Cipher::Aes) m_cipher.AuthCode(written->authCode);
    return kOk;
}

} // namespace zip
