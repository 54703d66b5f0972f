// Life cycle of entry streams: buffers, zlib set-up with its fallbacks, reuse.
#include "streams/EntryStream.h"
#include "streams/BufferSizing.h"

#include <new>
#include <zlib.h>

namespace zip {
namespace {

// Deflate set-ups to try, from the standard one to ones that need less memory.
struct DeflateSetup {
    int windowBits;
    int memoryLevel;
};
// Negative window bits select raw deflate. zlib's deflate state takes about 2^(windowBits+2) +
// 2^(memoryLevel+9) bytes: 256 KiB for {-15, 8}, down to 64 KiB for {-13, 6}.
constexpr DeflateSetup kDeflateSetups[] = {{-15, 8}, {-15, 7}, {-14, 7}, {-14, 6}, {-13, 6}};

// Only a zlib memory failure maps to kErrNoMemory; any other code, such as a rejected level,
// becomes ZIP_E_STRUCTURE.
Status ZlibStatus(int code) {
    return code == Z_MEM_ERROR ? kErrNoMemory : ZIP_E_STRUCTURE;
}

} // namespace

// Only frees the memory: the destructor ends the inflate or deflate state before this runs.
void EntryStream::ZlibFree::operator()(z_stream_s* zlib) const {
    delete zlib;
}

EntryStream::~EntryStream() {
    if (m_zlib) {
        if (m_direction == Direction::Read)
            inflateEnd(m_zlib.get());
        else
            deflateEnd(m_zlib.get());
    }
    m_cipher.Reset();
}

// On any failure *stream is left as it was and the partly made stream is freed. m_blocks may stay
// null, and then m_zlib deflates.
Status EntryStream::Create(Direction direction, bool deflated, int level,
                           std::unique_ptr<EntryStream>* stream) {
    std::unique_ptr<EntryStream> made(new (std::nothrow) EntryStream(direction));
    if (!made) return kErrNoMemory;
    made->m_buffer = AllocateStreamBuffer(&made->m_bufferSize);
    if (!made->m_buffer) return kErrNoMemory;
    if (deflated) ZIP_RETURN_IF_FAILED(made->InitZlib(level));
    if (deflated && direction == Direction::Write) made->m_blocks = BlockDeflater::MaybeCreate(level);
    *stream = std::move(made);
    return kOk;
}

Status EntryStream::InitZlib(int level) {
    m_zlib.reset(new (std::nothrow) z_stream_s{});
    if (!m_zlib) return kErrNoMemory;
    m_level = level;
    if (m_direction == Direction::Read) {
        // Reading always uses the largest window, since the writer's window size is not known.
        const int code = inflateInit2(m_zlib.get(), -MAX_WBITS);
        if (code != Z_OK) {
            m_zlib.reset();
            return ZlibStatus(code);
        }
        return kOk;
    }
    int code = Z_MEM_ERROR;
    for (const DeflateSetup& setup : kDeflateSetups) {
        code = deflateInit2(m_zlib.get(), level, Z_DEFLATED, setup.windowBits, setup.memoryLevel,
                            Z_DEFAULT_STRATEGY);
        // Only a memory failure moves on to the next, smaller set-up; if all five run out of
        // memory, code is still Z_MEM_ERROR.
        if (code != Z_MEM_ERROR) break;
    }
    if (code != Z_OK) {
        m_zlib.reset();
        return ZlibStatus(code);
    }
    return kOk;
}

Status EntryStream::Reset(int level) {
    if (m_zlib) {
        if (m_direction == Direction::Read) {
            if (inflateReset(m_zlib.get()) != Z_OK) return ZIP_E_STRUCTURE;
            // inflateReset keeps the input pointer: input left over from an entry read only in
            // part would be inflated as the next entry's first bytes.
            m_zlib->next_in = nullptr;
            m_zlib->avail_in = 0;
        } else {
            if (deflateReset(m_zlib.get()) != Z_OK) return ZIP_E_STRUCTURE;
            // A BlockDeflater that cannot be reset is dropped, and m_zlib writes the next entry
            // alone.
            if (m_blocks && m_blocks->Reset(level) != kOk) m_blocks.reset();
            // The level changes after deflateReset, on a stream with no data yet, and m_level
            // follows only when zlib accepts it.
            if (level != m_level) {
                if (deflateParams(m_zlib.get(), level, Z_DEFAULT_STRATEGY) != Z_OK) return ZIP_E_STRUCTURE;
                m_level = level;
            }
        }
    }
    m_cipher.Reset();
    m_io = nullptr;
    m_detached = false;
    m_folder = false;
    m_position = 0;
    m_packed = 0;
    m_count = 0;
    m_overhead = 0;
    m_crc = 0;
    m_expectedCrc = 0;
    m_declaredSize = 0;
    m_checkCrc = true;
    m_inputEnded = false;
    m_streamEnded = false;
    m_authChecked = false;
    m_error = kOk;
    m_info = EntryInfo{};
    return kOk;
}

// An earlier error is kept; otherwise every later call reports kErrReadFault.
void EntryStream::Detach() {
    m_io = nullptr;
    m_detached = true;
    m_cipher.Reset();
    if (m_error == kOk) m_error = kErrReadFault;
}

// After 100 bytes, Seek(100) returns 100 and Seek(0) returns -1.
int64_t EntryStream::Seek(int64_t position) {
    return position == static_cast<int64_t>(m_count) ? position : -1;
}

} // namespace zip
