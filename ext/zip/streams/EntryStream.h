// The stream of one entry's data: stored or raw deflate (zlib), deciphered or enciphered, with the
// CRC-32 of the uncompressed bytes. The archive opens it on an entry and finishes the entry when it
// is closed; a stream never touches ZIP records itself.
//
// Reading stops with a data error (read returns -1, EndRead reports ZIP_E_STRUCTURE) when the
// inflated data would exceed the entry's declared size, when the deflate data is damaged, and when
// the AES authentication code does not match; EndRead also checks the size and the CRC once all
// data has been read. Seeking succeeds only to the current position.
#pragma once

#include "archive/ByteStream.h"
#include "archive/FileDriver.h"
#include "streams/BlockDeflater.h"
#include "streams/EntryCipher.h"

#include <memory>

struct z_stream_s;

namespace zip {

struct EntryReadPlan {
    int64_t dataOffset = 0;  // first byte after the local header
    uint64_t packedSize = 0; // as stored: cipher header and trailer included
    uint64_t size = 0;
    uint32_t crc = 0;
    bool deflated = false;
    bool checkCrc = true; // false for AE-2 entries, which store no CRC
    bool folder = false;  // reads nothing
    Cipher cipher = Cipher::None;
    uint8_t checkByte = 0;
    uint8_t aesStrength = 0;
};

struct EntryWritePlan {
    bool deflated = false;
    Cipher cipher = Cipher::None;
    uint8_t aesStrength = 0;
    uint32_t dosTime = 0;
};

struct WrittenData {
    uint32_t crc = 0;
    uint64_t size = 0;
    uint64_t packedSize = 0; // cipher header and trailer included
    uint8_t authCode[WinZipAes::kAuthCodeLength] = {};
};

class EntryStream final : public ByteStream {
  public:
    enum class Direction : uint8_t { Read, Write };

    ~EntryStream();
    EntryStream(const EntryStream&) = delete;
    EntryStream& operator=(const EntryStream&) = delete;

    // A stream with its buffer and, when `deflated`, its zlib state; `level` 1 to 9 for writing.
    static Status Create(Direction direction, bool deflated, int level, std::unique_ptr<EntryStream>* stream);

    Status BeginRead(ByteStream* source, const EntryReadPlan& plan, const SecretBytes& password);
    Status BeginWrite(ByteStream* output, const EntryWritePlan& plan, const SecretBytes& password);
    // After reading: kOk when the caller stopped before the declared size or all checks passed.
    // A caller that took exactly the declared size is checked too: the data must end there.
    Status EndRead();
    // Finishes the compressed data; the authentication code (AES) is in `written`, not yet written.
    Status EndWrite(WrittenData* written);

    // Back to the state after Create, keeping the buffer and the zlib state (stream reuse).
    Status Reset(int level);
    // The archive went away: every further call fails.
    void Detach();

    Direction GetDirection() const { return m_direction; }
    bool Deflated() const { return m_zlib != nullptr; }
    EntryInfo& Info() { return m_info; }

    int32_t Read(void* buffer, uint32_t count) override;
    int64_t Seek(int64_t position) override;
    int64_t Tell() override { return static_cast<int64_t>(m_count); }
    uint32_t Write(const void* buffer, uint32_t count, Status* error) override;

  private:
    explicit EntryStream(Direction direction) : m_direction(direction) {}
    Status InitZlib(int level);
    int32_t ReadStored(uint8_t* out, uint32_t count);
    int32_t ReadInflated(uint8_t* out, uint32_t count);
    int32_t FillInput(uint8_t* buffer, uint32_t capacity);
    void VerifyAuthCode();
    int32_t Fail(Status status);
    Status FinishAtDeclaredSize();
    Status WriteStored(const uint8_t* data, uint32_t count);
    Status WriteDeflated(const uint8_t* data, uint32_t count, int flush);
    Status EmitPacked(uint8_t* data, uint32_t count);

    struct ZlibFree {
        void operator()(z_stream_s* zlib) const;
    };

    Direction m_direction;
    std::unique_ptr<z_stream_s, ZlibFree> m_zlib;
    // Writing with two processors where that pays; m_zlib does the work otherwise.
    std::unique_ptr<BlockDeflater> m_blocks;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_bufferSize = 0;
    int m_level = 0;

    ByteStream* m_io = nullptr; // the archive file (reading) or the update's output (writing)
    bool m_detached = false;
    bool m_folder = false;
    int64_t m_position = 0;  // next byte to read from the archive file
    uint64_t m_packed = 0;   // compressed bytes left to read, or written so far
    uint64_t m_count = 0;    // uncompressed bytes passed
    uint32_t m_overhead = 0; // cipher header and trailer of a written entry
    uint32_t m_crc = 0;
    uint32_t m_expectedCrc = 0;
    uint64_t m_declaredSize = 0;
    bool m_checkCrc = true;
    bool m_inputEnded = false;
    bool m_streamEnded = false;
    bool m_authChecked = false;
    Status m_error = kOk; // kept: every later call reports it
    EntryCipher m_cipher;
    EntryInfo m_info;
};

} // namespace zip
