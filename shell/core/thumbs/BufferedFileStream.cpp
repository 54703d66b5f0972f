// The buffered read stream of the thumbnail decoders.
#include "BufferedFileStream.h"

#include "device/Device.h"
#include "handles/UniqueHandle.h"

#include <algorithm>
#include <new>
#include <string.h>

namespace shell {

namespace {

constexpr uint32_t kChunk = 32 * 1024;

class BufferedFileStream final : public ShellStream {
  public:
    // The stream takes over the handle; the opener closes it itself only when the stream cannot be
    // made.
    explicit BufferedFileStream(HANDLE file) : m_file(file) {}

    ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    // The stream starts with one reference and deletes itself when the count reaches zero.
    ULONG Release() override {
        const LONG left = InterlockedDecrement(&m_references);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    uint32_t Read(void* buffer, uint32_t bytes) override {
        // Cleared first, so a short read with error 0 means the end of the file, not a failure.
        m_error = 0;
        auto* to = static_cast<uint8_t*>(buffer);
        uint32_t done = 0;
        while (done < bytes) {
            // Refills only once the chunk is used up; a failed or empty fill ends the read with
            // the bytes copied so far.
            if (m_next == m_end && !Fill()) break;
            const uint32_t take = std::min(bytes - done, m_end - m_next);
            memcpy(to + done, m_chunk + m_next, take);
            m_next += take;
            done += take;
        }
        return done;
    }
    uint32_t Write(const void*, uint32_t) override {
        m_error = ERROR_ACCESS_DENIED;
        return 0;
    }
    int64_t Seek(int64_t position) override {
        m_error = 0;
        // Inside the chunk at hand: no call.
        if (position >= m_chunkStart && position <= m_chunkStart + m_end) {
            m_next = static_cast<uint32_t>(position - m_chunkStart);
            return position;
        }
        LARGE_INTEGER to;
        to.QuadPart = position;
        // A negative position is refused before the system call and reported as
        // ERROR_NEGATIVE_SEEK.
        if (position < 0 || !SetFilePointerEx(m_file.Get(), to, nullptr, FILE_BEGIN)) {
            m_error = position < 0 ? ERROR_NEGATIVE_SEEK : ::GetLastError();
            return -1;
        }
        m_chunkStart = position;
        // An empty chunk starting at the new position: Fill adds the zero m_end to m_chunkStart,
        // so the next chunk begins exactly there.
        m_next = m_end = 0;
        return position;
    }
    int64_t Tell() override { return m_chunkStart + m_next; }
    HANDLE GetHandle() override { return m_file.Get(); }
    uint32_t GetLastError() override { return m_error; }

  private:
    bool Fill() {
        // Moves the chunk's file position past the bytes just consumed: after a first chunk of
        // 32768 bytes, the next starts at 32768.
        m_chunkStart += m_end;
        m_next = m_end = 0;
        DWORD got = 0;
        if (!ReadFile(m_file.Get(), m_chunk, kChunk, &got, nullptr)) {
            m_error = ::GetLastError();
            return false;
        }
        m_end = got;
        // A successful read of 0 bytes is the end of the file, so Fill returns false with no error
        // set.
        return got > 0;
    }

    platform::UniqueFile m_file;
    volatile LONG m_references = 1;
    uint32_t m_error = 0;
    int64_t m_chunkStart = 0; // file position of m_chunk[0]
    // m_next is the read index into m_chunk, and m_end is the count of valid bytes in it.
    uint32_t m_next = 0, m_end = 0;
    // 32 KB kept inside the object itself, so the stream is always allocated with new.
    uint8_t m_chunk[kChunk];
};

class MemoryStream final : public ShellStream {
  public:
    explicit MemoryStream(std::string bytes) : m_bytes(std::move(bytes)) {}

    ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG Release() override {
        const LONG left = InterlockedDecrement(&m_references);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    uint32_t Read(void* buffer, uint32_t bytes) override {
        // m_position never passes the size, because Seek allows at most the size, so the
        // subtraction cannot wrap.
        const size_t take = std::min<size_t>(bytes, m_bytes.size() - m_position);
        memcpy(buffer, m_bytes.data() + m_position, take);
        m_position += take;
        return static_cast<uint32_t>(take);
    }
    uint32_t Write(const void*, uint32_t) override {
        m_error = ERROR_ACCESS_DENIED;
        return 0;
    }
    int64_t Seek(int64_t position) override {
        // Seeking exactly to the end is allowed. Any position past it, like a negative one, is
        // reported as ERROR_NEGATIVE_SEEK.
        if (position < 0 || static_cast<uint64_t>(position) > m_bytes.size()) {
            m_error = ERROR_NEGATIVE_SEEK;
            return -1;
        }
        m_error = 0;
        m_position = static_cast<size_t>(position);
        return position;
    }
    int64_t Tell() override { return static_cast<int64_t>(m_position); }
    // No file stands behind this stream.
    HANDLE GetHandle() override { return INVALID_HANDLE_VALUE; }
    uint32_t GetLastError() override { return m_error; }

  private:
    std::string m_bytes;
    size_t m_position = 0;
    volatile LONG m_references = 1;
    uint32_t m_error = 0;
};

} // namespace

// The nothrow form gives null when the stream cannot be allocated.
ShellStream* OpenMemoryStream(std::string bytes) { return new (std::nothrow) MemoryStream(std::move(bytes)); }

ShellStream* OpenBufferedFileStream(const wchar_t* devicePath) {
    // Hints that the file will be read sequentially, which matches the chunked reads.
    HANDLE file = platform::DevCreateFile(devicePath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                          FILE_FLAG_SEQUENTIAL_SCAN);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    auto* stream = new (std::nothrow) BufferedFileStream(file);
    // A stream that could not be made never took the handle, so it is closed here.
    if (!stream) CloseHandle(file);
    return stream;
}

} // namespace shell
