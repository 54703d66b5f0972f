// Deflating one entry's data on two processors. The data is cut into pairs of kBlock bytes each;
// the two halves of a pair are compressed at once on two worker threads, each as a raw deflate run
// primed with the 32 KiB of data before it and ended with a sync flush (the last one with the
// final block), so that the runs, written in order, form one ordinary deflate stream that any
// inflater reads. The cost against one run is a few bytes per half.
//
// While a pair is being compressed the caller fills the other of two input buffers; its output is
// handed to the sink when the next pair starts or at the end, so a sink's failure is reported by a
// later Write or by Finish. Owned by one writing entry stream and used on the caller's thread
// only; the workers start at the first pair and end with the object. Without workers the halves
// are compressed on the caller's thread, with the same output.
#pragma once

#include "archive/ZipStatus.h"

#include <functional>
#include <memory>
#include <stdint.h>

namespace zip {

class BlockDeflater {
  public:
    static constexpr uint32_t kBlock = 512 * 1024;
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
    bool StartWorkers();
    // Hands the held data to the workers as one pair (the last one when `last`), after the pair
    // in flight is collected, and goes on in the other buffer.
    Status Launch(bool last, const Sink& sink);
    // Waits for the pair in flight and hands its output on.
    Status Collect(const Sink& sink);
    uint8_t* Held() const { return m_buffers[m_current].get() + kDictionaryBytes; }

    static constexpr uint32_t kDictionaryBytes = 32 * 1024;

    int m_level;
    // Each holds kDictionaryBytes of the data before it, then up to 2 * kBlock of data.
    std::unique_ptr<uint8_t[]> m_buffers[2];
    int m_current = 0;
    uint32_t m_held = 0;
    uint32_t m_dictionary = 0; // bytes of earlier data in front of the held data
    bool m_inFlight = false;
    uint32_t m_flightFirst = 0, m_flightSecond = 0; // the halves of the pair in flight
    std::unique_ptr<Compressor> m_first, m_second;
    std::unique_ptr<Worker> m_firstWorker, m_secondWorker;
    bool m_workersFailed = false;
};

} // namespace zip
