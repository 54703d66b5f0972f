// What a driver's file stream may offer beyond reading and writing: setting the file's length and
// flushing it to the disk. A commit that appends to the archive file in place needs both (it must
// cut the file to its new length and know the new tail is on the disk before it forgets how to undo
// it); with a driver whose streams offer neither, updates rewrite the archive through a temporary
// file instead.
#pragma once

#include "archive/ByteStream.h"

namespace zip {

struct ResizableStream {
    // The file ends at `length` (shorter or longer); the stream's position is not moved.
    virtual Status SetLength(int64_t length) = 0;
    // Everything written so far is on the disk.
    virtual Status Flush() = 0;

  protected:
    ~ResizableStream() = default;
};

// The stream's ResizableStream side, or null when it has none.
inline ResizableStream* AsResizable(ByteStream* stream) {
    return dynamic_cast<ResizableStream*>(stream);
}

} // namespace zip
