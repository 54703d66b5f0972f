// Reading an entry: stored bytes are deciphered in the caller's buffer, deflated bytes in the
// stream's own buffer before inflating. The output of inflate is held to the declared size.
#include "streams/EntryStream.h"
#include "crypto/Crc32.h"

#include <string.h>
#include <zlib.h>

namespace zip {

Status EntryStream::BeginRead(ByteStream* source, const EntryReadPlan& plan, const SecretBytes& password) {
    m_io = source;
    m_folder = plan.folder;
    if (m_folder) return kOk;
    m_position = plan.dataOffset;
    m_packed = plan.packedSize;
    m_declaredSize = plan.size;
    m_expectedCrc = plan.crc;
    m_checkCrc = plan.checkCrc;
    if (plan.cipher == Cipher::None) return kOk;

    if (password.Empty()) return ZIP_E_BAD_PASSWORD;
    const size_t headerLength = EntryCipher::HeaderLength(plan.cipher, plan.aesStrength);
    const size_t overhead = headerLength + EntryCipher::TrailerLength(plan.cipher);
    if (plan.cipher == Cipher::Aes && !WinZipAes::ValidStrength(plan.aesStrength)) return ZIP_E_BAD_PASSWORD;
    if (m_packed < overhead) return ZIP_E_STRUCTURE;
    uint8_t header[EntryCipher::kMaxHeaderLength];
    ZIP_RETURN_IF_FAILED(
        ReadAt(*source, m_position, header, static_cast<uint32_t>(headerLength), ZIP_E_TRUNCATED));
    ZIP_RETURN_IF_FAILED(m_cipher.StartRead(plan.cipher, plan.aesStrength, plan.checkByte, password, header));
    m_position += static_cast<int64_t>(headerLength);
    m_packed -= overhead;
    return kOk;
}

int32_t EntryStream::Fail(Status status) {
    if (m_error == kOk) m_error = status;
    return -1;
}

int32_t EntryStream::FillInput(uint8_t* buffer, uint32_t capacity) {
    const uint32_t want = m_packed < capacity ? static_cast<uint32_t>(m_packed) : capacity;
    if (want == 0) return 0;
    if (m_io->Seek(m_position) != m_position) return -1;
    const int32_t got = m_io->Read(buffer, want);
    if (got <= 0) return got;
    m_position += got;
    m_packed -= static_cast<uint32_t>(got);
    m_cipher.Decrypt(buffer, static_cast<size_t>(got));
    if (m_packed == 0) VerifyAuthCode();
    return got;
}

void EntryStream::VerifyAuthCode() {
    if (m_cipher.Kind() != Cipher::Aes || m_authChecked) return;
    m_authChecked = true;
    uint8_t stored[WinZipAes::kAuthCodeLength], computed[WinZipAes::kAuthCodeLength];
    m_cipher.AuthCode(computed);
    if (ReadAt(*m_io, m_position, stored, sizeof(stored), ZIP_E_TRUNCATED) != kOk ||
        memcmp(stored, computed, sizeof(stored)) != 0)
        m_error = ZIP_E_STRUCTURE;
}

int32_t EntryStream::Read(void* buffer, uint32_t count) {
    if (m_direction != Direction::Read || m_detached) return Fail(kErrReadFault);
    if (m_error != kOk) return -1;
    if (m_folder || count == 0) return 0;
    if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
    auto* out = static_cast<uint8_t*>(buffer);
    const int32_t produced = m_zlib ? ReadInflated(out, count) : ReadStored(out, count);
    if (produced > 0) {
        if (m_checkCrc) m_crc = Crc32Update(m_crc, out, static_cast<size_t>(produced));
        m_count += static_cast<uint64_t>(produced);
    }
    return m_error != kOk ? -1 : produced;
}

int32_t EntryStream::ReadStored(uint8_t* out, uint32_t count) {
    if (m_inputEnded) return 0;
    // Stored data is held to the declared size too: more bytes than declared is damage.
    if (m_count >= m_declaredSize) {
        if (m_packed > 0) return Fail(ZIP_E_STRUCTURE);
        m_inputEnded = true;
        return 0;
    }
    if (count > m_declaredSize - m_count) count = static_cast<uint32_t>(m_declaredSize - m_count);
    const int32_t got = FillInput(out, count);
    if (got < 0) return Fail(kErrReadFault);
    if (got == 0) m_inputEnded = true;
    return got;
}

int32_t EntryStream::ReadInflated(uint8_t* out, uint32_t count) {
    z_stream& z = *m_zlib;
    uint32_t produced = 0;
    while (produced < count && !m_streamEnded) {
        if (z.avail_in == 0 && !m_inputEnded) {
            const int32_t got = FillInput(m_buffer.get(), m_bufferSize);
            if (got < 0) return Fail(kErrReadFault);
            if (got == 0) m_inputEnded = true;
            z.next_in = m_buffer.get();
            z.avail_in = static_cast<uInt>(got);
            if (m_error != kOk) return -1;
        }
        // At the declared size, one byte of room is offered only to learn whether the data ends
        // there: a stream that still has output is larger than it claims (a bomb) and is refused.
        const uint64_t total = m_count + produced;
        const bool atLimit = total >= m_declaredSize;
        uint8_t spill = 0;
        uint32_t room = count - produced;
        if (!atLimit && room > m_declaredSize - total) room = static_cast<uint32_t>(m_declaredSize - total);
        if (atLimit) room = 1;
        z.next_out = atLimit ? &spill : out + produced;
        z.avail_out = room;
        const uInt inputBefore = z.avail_in;
        const int code = inflate(&z, Z_NO_FLUSH);
        const uint32_t made = room - z.avail_out;
        if (atLimit && made > 0) return Fail(ZIP_E_STRUCTURE);
        produced += made;
        if (code == Z_STREAM_END) {
            m_streamEnded = true;
            break;
        }
        if (code == Z_OK || code == Z_BUF_ERROR) {
            const bool progressed = made > 0 || z.avail_in != inputBefore;
            if (!progressed && z.avail_in > 0) return Fail(ZIP_E_STRUCTURE);
            if (!progressed && m_inputEnded) break;
            continue;
        }
        return Fail(code == Z_MEM_ERROR ? kErrNoMemory : ZIP_E_STRUCTURE);
    }
    return static_cast<int32_t>(produced);
}

Status EntryStream::FinishAtDeclaredSize() {
    // Stored bytes beyond the declared size are damage, as they are to a reader that goes on.
    if (!m_zlib) return ZIP_E_STRUCTURE;
    // One step more with a byte of room proves that the deflate data ends here.
    uint8_t spill = 0;
    if (ReadInflated(&spill, 1) != 0) return m_error != kOk ? m_error : ZIP_E_STRUCTURE;
    return m_streamEnded ? kOk : ZIP_E_STRUCTURE;
}

Status EntryStream::EndRead() {
    if (m_detached) return kErrReadFault;
    if (m_folder) return kOk;
    if (m_error != kOk) return m_error;
    bool complete = m_zlib ? (m_streamEnded || m_inputEnded) : (m_packed == 0 || m_inputEnded);
    // A caller that took the whole declared size and stopped still gets the entry checked.
    if (!complete && m_count == m_declaredSize) {
        ZIP_RETURN_IF_FAILED(FinishAtDeclaredSize());
        complete = true;
    }
    if (!complete) return kOk;
    if (m_zlib ? !m_streamEnded : m_packed > 0) return ZIP_E_STRUCTURE;
    if (m_cipher.Kind() == Cipher::Aes && !m_authChecked) {
        // The deflate data ended before the stored bytes did: the rest still counts for the code.
        while (m_packed > 0) {
            const uint32_t want = m_packed < m_bufferSize ? static_cast<uint32_t>(m_packed) : m_bufferSize;
            ZIP_RETURN_IF_FAILED(ReadAt(*m_io, m_position, m_buffer.get(), want, ZIP_E_STRUCTURE));
            m_cipher.Authenticate(m_buffer.get(), want);
            m_position += want;
            m_packed -= want;
        }
        VerifyAuthCode();
        if (m_error != kOk) return m_error;
    }
    if (m_count != m_declaredSize) return ZIP_E_STRUCTURE;
    if (m_checkCrc && m_crc != m_expectedCrc) return ZIP_E_STRUCTURE;
    return kOk;
}

} // namespace zip
