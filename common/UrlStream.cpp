// A read-only stream over an HTTP response.
#include "InternetSession.h"

#include <memory>
#include <new>

namespace common {
namespace {

// Reference-counted from one. Release deletes the stream at zero, and the private destructor keeps
// it from being deleted any other way.
class UrlStream final : public ShellStream {
public:
    UrlStream(std::unique_ptr<InternetSession>&& session, UniqueInternetHandle&& request)
        : m_session(std::move(session)), m_request(std::move(request)) {}

    ULONG AddRef() override { return InterlockedIncrement(&m_references); }
    ULONG Release() override {
        const LONG left = InterlockedDecrement(&m_references);
        if (left == 0) delete this;
        return left;
    }
    // Returns the bytes read and advances the position by them. A failed read returns 0 and keeps
    // the platform error, while 0 with error 0 marks the end of the response.
    uint32_t Read(void* buffer, uint32_t bytes) override {
        DWORD read = 0;
        if (!InternetReadFile(m_request.Get(), buffer, bytes, &read)) {
            m_lastError = ::GetLastError();
            return 0;
        }
        m_position += read;
        m_lastError = 0;
        return read;
    }
    uint32_t Write(const void*, uint32_t) override {
        m_lastError = ERROR_ACCESS_DENIED;
        return 0;
    }
    // Only a seek to the current position succeeds, as a no-op, because the response can only be
    // read forward.
    int64_t Seek(int64_t position) override {
        if (position == m_position) return position;
        m_lastError = ERROR_NOT_SUPPORTED;
        return -1;
    }
    int64_t Tell() override { return m_position; }
    HANDLE GetHandle() override { return m_request.Get(); }
    uint32_t GetLastError() override { return m_lastError; }

private:
    ~UrlStream() = default;
    // The request is closed before its session: members are destroyed in the reverse of this order.
    std::unique_ptr<InternetSession> m_session;
    UniqueInternetHandle m_request;
    volatile LONG m_references = 1;
    int64_t m_position = 0;
    uint32_t m_lastError = 0;
};

} // namespace

HRESULT OpenUrlStream(ShellStream** stream, const wchar_t* url, DWORD timeoutMs) {
    if (!stream) return E_INVALIDARG;
    *stream = nullptr;
    std::unique_ptr<InternetSession> session(new (std::nothrow) InternetSession(timeoutMs));
    if (!session) return kUrlOutOfMemory;
    if (!session->OpenUrl(url, nullptr, 0, 0)) return kUrlNoConnection;
    // Takes the request handle out of the session; both then live on inside the stream.
    UniqueInternetHandle request(session->DetachRequest());
    // An HTTP error page is not the resource that was asked for.
    DWORD status = 0, size = sizeof(status);
    const DWORD query = HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER;
    // A failed status query is not treated as an error; only a status of 400 or above is refused.
    // On that return both handles close with their owners.
    if (HttpQueryInfoW(request.Get(), query, &status, &size, nullptr) && status >= 400)
        return kUrlNotFound;
    // Both owners move into the stream only when the allocation succeeds; otherwise they close the
    // handles on return.
    auto* made = new (std::nothrow) UrlStream(std::move(session), std::move(request));
    if (!made) return kUrlOutOfMemory;
    *stream = made;
    return S_OK;
}

} // namespace common
