// Two-processor deflate of one entry, block pair by block pair.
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

constexpr uint32_t kDictionary = 32 * 1024;
// Less than this is one block: handing it to the worker would cost more than it saves.
constexpr uint32_t kSmallest = 64 * 1024;
// Below this much free memory one zlib stream does the work (each deflater holds about 2 MB).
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
        // The larger block's worst case (the pair is split unevenly), the sync flush's empty stored
        // block and the final block's end.
        capacity = static_cast<uint32_t>(deflateBound(&z, 2 * kBlock)) + 64;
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
    m_worker.reset(); // before the compressor it uses
}

Status BlockDeflater::Init() {
    m_input.reset(new (std::nothrow) uint8_t[kDictionary + 2 * kBlock]);
    m_first.reset(new (std::nothrow) Compressor);
    m_second.reset(new (std::nothrow) Compressor);
    if (!m_input || !m_first || !m_second) return kErrNoMemory;
    ZIP_RETURN_IF_FAILED(m_first->Init(m_level));
    return m_second->Init(m_level);
}

Status BlockDeflater::Reset(int level) {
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
        memcpy(m_input.get() + kDictionary + m_held, data, take);
        m_held += take;
        data += take;
        count -= take;
        // A full pair waits for more data or the end: only the end may close the stream.
        if (m_held == 2 * kBlock && count > 0) ZIP_RETURN_IF_FAILED(CompressHeld(m_held, false, sink));
    }
    return kOk;
}

Status BlockDeflater::Finish(const Sink& sink) {
    return CompressHeld(m_held, true, sink);
}

Status BlockDeflater::CompressHeld(uint32_t count, bool last, const Sink& sink) {
    uint8_t* const start = m_input.get() + kDictionary;
    // The caller's thread also reads, checks and writes the data around each pair: it takes 7/16
    // of the pair, the worker the rest, so that both finish at about the same time. A short entry
    // is split too (its one pair is all there is), a tiny one not.
    const uint32_t firstCount = count < kSmallest ? count : count / 16 * 7;
    const uint32_t secondCount = count - firstCount;
    const uint32_t secondPrimer = firstCount < kDictionary ? firstCount + m_dictionary : kDictionary;
    const uint32_t cappedSecondPrimer = secondPrimer > kDictionary ? kDictionary : secondPrimer;
    bool posted = false;
    if (secondCount > 0) {
        if (!m_worker && !m_workerFailed) {
            m_worker.reset(new (std::nothrow) Worker(*m_second));
            if (!m_worker || !m_worker->Start()) {
                m_worker.reset();
                m_workerFailed = true;
            }
        }
        if (m_worker) {
            m_worker->Post(start + firstCount, secondCount, cappedSecondPrimer, last);
            posted = true;
        }
    }
    m_first->Run(start, firstCount, m_dictionary, last && secondCount == 0);
    if (secondCount > 0 && !posted) m_second->Run(start + firstCount, secondCount, cappedSecondPrimer, last);
    if (posted) m_worker->Wait();
    ZIP_RETURN_IF_FAILED(m_first->status);
    ZIP_RETURN_IF_FAILED(sink(m_first->output.get(), m_first->produced));
    if (secondCount > 0) {
        ZIP_RETURN_IF_FAILED(m_second->status);
        ZIP_RETURN_IF_FAILED(sink(m_second->output.get(), m_second->produced));
    }
    // The last 32 KiB of what was compressed prime the next block.
    const uint32_t keep = count + m_dictionary < kDictionary ? count + m_dictionary : kDictionary;
    memmove(m_input.get() + kDictionary - keep, start + count - keep, keep);
    m_dictionary = keep;
    m_held = 0;
    return kOk;
}

} // namespace zip
