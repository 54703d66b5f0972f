// Deflating one entry's data on two processors. The data is cut into pairs of kBlock bytes each;
// the two parts of a pair are compressed at once, the first (a little less than half) on the
// caller's thread and the second on a worker thread, each as a raw deflate run primed with the
// 32 KiB of data before it and ended with a sync flush (the last one with the final block), so
// that the runs, written in order, form one ordinary deflate stream that any inflater reads. The
// cost against one run is a few bytes per part.
//
// Owned by one writing entry stream and used on the caller's thread only; the worker starts at the
// first pair of blocks and ends with the object. Without a worker both blocks are compressed on
// the caller's thread, with the same output.
#pragma once

#include "archive/ZipStatus.h"

#include <functional>
#include <memory>
#include <stdint.h>

namespace zip {

class BlockDeflater {
  public:
    static constexpr uint32_t kBlock = 256 * 1024;
    // Receives compressed bytes in order; may change them (a cipher works in place).
    using Sink = std::function<Status(uint8_t* data, uint32_t count)>;

    // Null where it would not pay: one processor, or memory short (then one zlib stream does it).
    static std::unique_ptr<BlockDeflater> MaybeCreate(int level);
    ~BlockDeflater();

    Status Write(const uint8_t* data, uint32_t count, const Sink& sink);
    // The rest of the data, ending the deflate stream.
    Status Finish(const Sink& sink);
    // Ready for the next entry at `level`.
    Status Reset(int level);

    struct Compressor;
    class Worker;

  private:
    explicit BlockDeflater(int level);
    Status Init();
    // Compresses the first `count` bytes of the input as one or two blocks and hands them on.
    Status CompressHeld(uint32_t count, bool last, const Sink& sink);

    int m_level;
    std::unique_ptr<uint8_t[]> m_input; // 2 * kBlock, after kDictionary bytes of the data before
    uint32_t m_held = 0;
    uint32_t m_dictionary = 0;          // bytes of earlier data in front of the input
    std::unique_ptr<Compressor> m_first, m_second;
    std::unique_ptr<Worker> m_worker;
    bool m_workerFailed = false;
};

} // namespace zip
