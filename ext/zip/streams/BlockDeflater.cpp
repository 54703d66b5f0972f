// Two-processor deflate of one entry, pair by pair, with the next pair filled meanwhile.
#include "streams/BlockDeflater.h"
#include "streams/BufferSizing.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <string.h>
#include <thread>
#include <windows.h>
#include <zlib.h>

namespace zip {
namespace {

// Less than this at the end is compressed on the caller's thread: handing it to the workers
// would cost more than it saves.
constexpr uint32_t kSmallest = 64 * 1024;
// Below this much free memory one zlib stream does the work (the deflater holds about 4 MB).
constexpr uint64_t kEnoughMemory = 64ull << 20;

} // namespace

struct BlockDeflater::Compressor {
    z_stream z{};
    bool ready = false;
    std::unique_ptr<uint8_t[]> output;
    uint32_t capacity = 0;
    uint32_t produced = 0;
    Status status = kOk;

    ~Compressor() {
        if (ready) deflateEnd(&z);
    }
    Status Init(int level) {
        if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return kErrNoMemory;
        ready = true;
        // A half's worst case (a half is at most kBlock), the sync flush's empty stored block and the
        // final block's end.
        capacity = static_cast<uint32_t>(deflateBound(&z, kBlock)) + 64;
        output.reset(new (std::nothrow) uint8_t[capacity]);
        return output ? kOk : kErrNoMemory;
    }
    Status Level(int level) {
        if (deflateReset(&z) != Z_OK) return ZIP_E_STRUCTURE;
        return deflateParams(&z, level, Z_DEFAULT_STRATEGY) == Z_OK ? kOk : ZIP_E_STRUCTURE;
    }
    // One block, primed with the `primer` bytes before it; all of its output in one call.
    void Run(const uint8_t* data, uint32_t count, uint32_t primer, bool last) {
        produced = 0;
        status = ZIP_E_STRUCTURE;
        if (deflateReset(&z) != Z_OK) return;
        if (primer && deflateSetDictionary(&z, data - primer, primer) != Z_OK) return;
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = count;
        z.next_out = output.get();
        z.avail_out = capacity;
        const int code = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (last ? code != Z_STREAM_END : (code != Z_OK || z.avail_in != 0 || z.avail_out == 0)) return;
        produced = capacity - z.avail_out;
        status = kOk;
    }
};

// One thread that runs one block at a time for the caller.
class BlockDeflater::Worker {
  public:
    explicit Worker(Compressor& compressor) : m_compressor(compressor) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) m_thread.join();
    }
    bool Start() {
        try {
            m_thread = std::thread([this] { Loop(); });
            return true;
        } catch (...) {
            return false;
        }
    }
    void Post(const uint8_t* data, uint32_t count, uint32_t primer, bool last) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_data = data;
            m_count = count;
            m_primer = primer;
            m_last = last;
            m_busy = true;
        }
        m_wake.notify_one();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return !m_busy; });
    }

  private:
    void Loop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_busy; });
            if (m_stop) return;
            lock.unlock();
            m_compressor.Run(m_data, m_count, m_primer, m_last);
            lock.lock();
            m_busy = false;
            m_done.notify_one();
        }
    }

    Compressor& m_compressor;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    const uint8_t* m_data = nullptr;
    uint32_t m_count = 0, m_primer = 0;
    bool m_last = false, m_busy = false, m_stop = false;
};

std::unique_ptr<BlockDeflater> BlockDeflater::MaybeCreate(int level) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    if (system.dwNumberOfProcessors < 2 || FreePhysicalMemory() < kEnoughMemory) return nullptr;
    std::unique_ptr<BlockDeflater> made(new (std::nothrow) BlockDeflater(level));
    if (!made || made->Init() != kOk) return nullptr;
    return made;
}

BlockDeflater::BlockDeflater(int level) : m_level(level) {}

BlockDeflater::~BlockDeflater() {
    // Before the compressors and buffers they use; a pair in flight is finished and dropped.
    m_firstWorker.reset();
    m_secondWorker.reset();
}

Status BlockDeflater::Init() {
    for (auto& buffer : m_buffers) {
        buffer.reset(new (std::nothrow) uint8_t[kDictionaryBytes + 2 * kBlock]);
        if (!buffer) return kErrNoMemory;
    }
    m_first.reset(new (std::nothrow) Compressor);
    m_second.reset(new (std::nothrow) Compressor);
    if (!m_first || !m_second) return kErrNoMemory;
    ZIP_RETURN_IF_FAILED(m_first->Init(m_level));
    return m_second->Init(m_level);
}

bool BlockDeflater::StartWorkers() {
    if (m_firstWorker) return true;
    if (m_workersFailed) return false;
    m_firstWorker.reset(new (std::nothrow) Worker(*m_first));
    m_secondWorker.reset(new (std::nothrow) Worker(*m_second));
    if (!m_firstWorker || !m_secondWorker || !m_firstWorker->Start() || !m_secondWorker->Start()) {
        m_firstWorker.reset();
        m_secondWorker.reset();
        m_workersFailed = true;
        return false;
    }
    return true;
}

Status BlockDeflater::Reset(int level) {
    // An entry given up half-way may leave a pair in flight: it is waited for and dropped.
    if (m_inFlight && m_firstWorker) {
        m_firstWorker->Wait();
        m_secondWorker->Wait();
    }
    m_inFlight = false;
    m_held = 0;
    m_dictionary = 0;
    if (level == m_level) return kOk;
    m_level = level;
    ZIP_RETURN_IF_FAILED(m_first->Level(level));
    return m_second->Level(level);
}

Status BlockDeflater::Write(const uint8_t* data, uint32_t count, const Sink& sink) {
    while (count > 0) {
        uint32_t take = 2 * kBlock - m_held;
        if (take > count) take = count;
        memcpy(Held() + m_held, data, take);
        m_held += take;
        data += take;
        count -= take;
        // A full pair waits for more data or the end: only the end may close the stream.
        if (m_held == 2 * kBlock && count > 0) ZIP_RETURN_IF_FAILED(Launch(false, sink));
    }
    return kOk;
}

Status BlockDeflater::Finish(const Sink& sink) {
    if (m_held < kSmallest) {
        // Too little to share: compressed here, after the pair in flight.
        ZIP_RETURN_IF_FAILED(Collect(sink));
        m_first->Run(Held(), m_held, m_dictionary, true);
        ZIP_RETURN_IF_FAILED(m_first->status);
        m_held = 0;
        return sink(m_first->output.get(), m_first->produced);
    }
    ZIP_RETURN_IF_FAILED(Launch(true, sink));
    return Collect(sink);
}

Status BlockDeflater::Launch(bool last, const Sink& sink) {
    ZIP_RETURN_IF_FAILED(Collect(sink));
    uint8_t* const start = Held();
    const uint32_t count = m_held;
    const uint32_t firstCount = count / 2;
    const uint32_t secondCount = count - firstCount;
    const uint32_t secondPrimer = firstCount + m_dictionary < kDictionaryBytes ? firstCount + m_dictionary : kDictionaryBytes;
    if (StartWorkers()) {
        m_firstWorker->Post(start, firstCount, m_dictionary, false);
        m_secondWorker->Post(start + firstCount, secondCount, secondPrimer, last);
    } else {
        m_first->Run(start, firstCount, m_dictionary, false);
        m_second->Run(start + firstCount, secondCount, secondPrimer, last);
    }
    m_inFlight = true;
    m_flightFirst = firstCount;
    m_flightSecond = secondCount;
    // The other buffer goes on, primed with the last 32 KiB of this pair; this one stays untouched
    // until the pair is collected.
    const uint32_t keep = count + m_dictionary < kDictionaryBytes ? count + m_dictionary : kDictionaryBytes;
    m_current ^= 1;
    memcpy(Held() - keep, start + count - keep, keep);
    m_dictionary = keep;
    m_held = 0;
    return kOk;
}

Status BlockDeflater::Collect(const Sink& sink) {
    if (!m_inFlight) return kOk;
    if (m_firstWorker) {
        m_firstWorker->Wait();
        m_secondWorker->Wait();
    }
    m_inFlight = false;
    ZIP_RETURN_IF_FAILED(m_first->status);
    ZIP_RETURN_IF_FAILED(m_second->status);
    ZIP_RETURN_IF_FAILED(sink(m_first->output.get(), m_first->produced));
    return sink(m_second->output.get(), m_second->produced);
}

} // namespace zip
