// A stream of bytes as the drivers hand them out: the archive file, the temporary file, the data of
// one entry. The driver that opened a stream owns it and frees it in its CloseStream.
#pragma once

#include "archive/ZipStatus.h"

#include <stdint.h>

namespace zip {

struct ByteStream {
    // Bytes read, 0 at the end, -1 after an error.
    virtual int32_t Read(void* buffer, uint32_t count) = 0;
    // The new position, or -1 when the stream cannot go there.
    virtual int64_t Seek(int64_t position) = 0;
    virtual int64_t Tell() = 0;
    // Bytes written; on a shortfall `error` receives the reason. The caller's bytes are never changed.
    virtual uint32_t Write(const void* buffer, uint32_t count, Status* error) = 0;
};

// Reads exactly `count` bytes at `position`: kOk, or `shortStatus` when the stream ends first.
Status ReadAt(ByteStream& stream, int64_t position, void* buffer, uint32_t count, Status shortStatus);
// Writes all `count` bytes or reports why not.
Status WriteAll(ByteStream& stream, const void* buffer, uint32_t count);

} // namespace zip
