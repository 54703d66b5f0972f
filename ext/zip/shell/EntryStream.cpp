// Entry streams behind the folder contract.
#include "EntryStream.h"
#include "ArchiveFile.h"

namespace zipshell {

ArchiveStream::~ArchiveStream() {
    // A stream released without its folder's close drops what it was writing.
    Close(true);
}

ULONG ArchiveStream::Release() {
    const ULONG left = --m_references;
    if (!left) delete this;
    return left;
}

uint32_t ArchiveStream::Read(void* buffer, uint32_t bytes) {
    if (!m_inner || m_writing) {
        m_lastError = kErrInvalidParameter;
        return 0;
    }
    const int32_t got = m_inner->Read(buffer, bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes);
    if (got < 0) {
        // The entry's data is damaged (or the password wrong): the close reports why.
        m_lastError = kErrReadFault;
        return 0;
    }
    m_lastError = 0;
    return static_cast<uint32_t>(got);
}

uint32_t ArchiveStream::Write(const void* buffer, uint32_t bytes) {
    if (!m_inner || !m_writing) {
        m_lastError = kErrInvalidParameter;
        return 0;
    }
    zip::Status error = zip::kOk;
    const uint32_t written = m_inner->Write(buffer, bytes, &error);
    m_lastError = written == bytes ? 0 : (error ? error : kErrWriteFault);
    if (m_lastError && !m_writeError) m_writeError = m_lastError;
    return written;
}

int64_t ArchiveStream::Seek(int64_t position) {
    const int64_t at = m_inner ? m_inner->Seek(position) : -1;
    m_lastError = at < 0 ? kErrNotSupported : 0;
    return at;
}

uint32_t ArchiveStream::Close(bool abort) {
    if (!m_inner) return 0;
    zip::ByteStream* inner = m_inner;
    m_inner = nullptr;
    // A write that failed leaves an entry that must not stand.
    const bool drop = abort || (m_writing && m_writeError);
    const zip::Status closed = m_archive->CloseEntry(inner, drop);
    if (m_writing && m_writeError && !abort) return m_writeError;
    return abort ? 0 : closed;
}

} // namespace zipshell
