// One buffer in front of a ByteStream, used for reading or for writing; it is flushed when the
// direction changes or the position moves. The inner stream stays owned by the caller.
#pragma once

#include "archive/ByteStream.h"

#include <memory>

namespace zip {

class BufferedStream final : public ByteStream {
  public:
    static constexpr uint32_t kDefaultSize = 8192;

    explicit BufferedStream(ByteStream* inner, uint32_t size = kDefaultSize);
    // kErrNoMemory when the buffer cannot be had.
    Status Init();

    int32_t Read(void* buffer, uint32_t count) override;
    int64_t Seek(int64_t position) override;
    int64_t Tell() override { return m_position; }
    uint32_t Write(const void* buffer, uint32_t count, Status* error) override;

    // Writes out what is buffered.
    Status Flush();
    // The first write error, kept until the stream is dropped.
    Status LastError() const { return m_error; }

  private:
    enum class Mode { Idle, Reading, Writing };

    ByteStream* m_inner;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_size;
    Mode m_mode = Mode::Idle;
    int64_t m_position = 0;    // logical position of the caller
    int64_t m_bufferStart = 0; // file position of m_buffer[0]
    uint32_t m_filled = 0;     // valid bytes (reading) or pending bytes (writing)
    Status m_error = kOk;
};

} // namespace zip
