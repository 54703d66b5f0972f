// Loops around short reads and writes: a stream may answer in pieces.
#include "archive/ByteStream.h"

namespace zip {

// A failed seek and an early end both give shortStatus, while a Read of -1 gives kErrReadFault;
// bytes before the shortfall may already be in buffer.
Status ReadAt(ByteStream& stream, int64_t position, void* buffer, uint32_t count, Status shortStatus) {
    if (stream.Seek(position) != position) return shortStatus;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const int32_t got = stream.Read(bytes, count);
        if (got < 0) return kErrReadFault;
        if (got == 0) return shortStatus;
        bytes += got;
        count -= static_cast<uint32_t>(got);
    }
    return kOk;
}

Status WriteAll(ByteStream& stream, const void* buffer, uint32_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        Status error = kOk;
        const uint32_t written = stream.Write(bytes, count, &error);
        // A write of zero bytes ends the loop; without a reason from the stream it is reported as
        // kErrReadFault.
        if (written == 0) return error != kOk ? error : kErrReadFault;
        bytes += written;
        count -= written;
    }
    return kOk;
}

} // namespace zip
