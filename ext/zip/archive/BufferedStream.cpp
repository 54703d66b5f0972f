// Buffering over positional inner streams: every inner access seeks first, so the inner stream's
// own position never matters.
#include "archive/BufferedStream.h"

#include <new>
#include <string.h>

namespace zip {

BufferedStream::BufferedStream(ByteStream* inner, uint32_t size)
    : m_inner(inner), m_size(size ? size : kDefaultSize) {
    m_position = inner ? inner->Tell() : 0;
}

Status BufferedStream::Init() {
    // Read and Write copy through m_buffer without checking it, so Init has to return kOk before
    // either is called.
    m_buffer.reset(new (std::nothrow) uint8_t[m_size]);
    return m_buffer ? kOk : kErrNoMemory;
}

// Pending bytes go out at m_bufferStart, not at the inner stream's position, and are discarded
// whether or not the write succeeds; the first failure stays in m_error, so later calls keep
// returning it.
Status BufferedStream::Flush() {
    if (m_mode == Mode::Writing && m_filled > 0) {
        Status status = m_inner->Seek(m_bufferStart) == m_bufferStart
                            ? WriteAll(*m_inner, m_buffer.get(), m_filled)
                            : kErrReadFault;
        m_filled = 0;
        if (status != kOk) {
            if (m_error == kOk) m_error = status;
            return status;
        }
    }
    m_mode = Mode::Idle;
    m_filled = 0;
    return m_error;
}

int32_t BufferedStream::Read(void* buffer, uint32_t count) {
    if (m_mode == Mode::Writing && Flush() != kOk) return -1;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        // Cached bytes covering the position are served first. Example with 8192 bytes cached for
        // 100..8291, position 8000 and count 500: 292 bytes come from here, then a refill at 8292
        // supplies the other 208.
        if (m_mode == Mode::Reading && m_position >= m_bufferStart && m_position < m_bufferStart + m_filled) {
            const uint32_t offset = static_cast<uint32_t>(m_position - m_bufferStart);
            uint32_t take = m_filled - offset;
            if (take > count - done) take = count - done;
            memcpy(out + done, m_buffer.get() + offset, take);
            done += take;
            m_position += take;
            continue;
        }
        if (m_inner->Seek(m_position) != m_position) return done ? static_cast<int32_t>(done) : -1;
        // A remainder of at least a whole buffer skips the cache and is read straight into the
        // caller's memory.
        if (count - done >= m_size) {
            const int32_t got = m_inner->Read(out + done, count - done);
            if (got <= 0) return done ? static_cast<int32_t>(done) : got;
            done += static_cast<uint32_t>(got);
            m_position += got;
            continue;
        }
        const int32_t got = m_inner->Read(m_buffer.get(), m_size);
        m_mode = Mode::Reading;
        m_bufferStart = m_position;
        m_filled = got > 0 ? static_cast<uint32_t>(got) : 0;
        // A short or failed refill returns what was copied so far; only with nothing copied does
        // the 0 or -1 reach the caller.
        if (got <= 0) return done ? static_cast<int32_t>(done) : got;
    }
    return static_cast<int32_t>(done);
}

int64_t BufferedStream::Seek(int64_t position) {
    if (position < 0) return -1;
    // Only the logical position moves; the inner stream is sought at the next access, and a read
    // cache stays usable because Read checks its range again.
    if (m_mode == Mode::Writing && position != m_position && Flush() != kOk) return -1;
    m_position = position;
    return position;
}

uint32_t BufferedStream::Write(const void* buffer, uint32_t count, Status* error) {
    if (m_error != kOk) {
        if (error) *error = m_error;
        return 0;
    }
    // Reading and writing share one buffer, so cached read bytes are dropped.
    if (m_mode == Mode::Reading) {
        m_mode = Mode::Idle;
        m_filled = 0;
    }
    // A write that does not continue the pending bytes flushes them first, since they must stay
    // one contiguous range from m_bufferStart.
    if (m_mode == Mode::Writing && m_position != m_bufferStart + m_filled && Flush() != kOk) {
        if (error) *error = m_error;
        return 0;
    }
    if (m_mode == Mode::Idle) {
        m_mode = Mode::Writing;
        m_bufferStart = m_position;
        m_filled = 0;
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (m_filled + count > m_size && m_filled > 0 && Flush() != kOk) {
        if (error) *error = m_error;
        return 0;
    }
    if (count >= m_size) {
        // Large blocks go straight through; copying them would only cost time.
        Status status =
            m_inner->Seek(m_position) == m_position ? WriteAll(*m_inner, in, count) : kErrReadFault;
        if (status != kOk) {
            m_error = status;
            if (error) *error = status;
            return 0;
        }
        m_position += count;
        m_mode = Mode::Idle;
        return count;
    }
    if (m_mode == Mode::Idle) {
        m_mode = Mode::Writing;
        m_bufferStart = m_position;
    }
    memcpy(m_buffer.get() + m_filled, in, count);
    m_filled += count;
    m_position += count;
    return count;
}

} // namespace zip
