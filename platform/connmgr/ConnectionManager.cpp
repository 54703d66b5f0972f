// Connection manager stand-in.
#include "connmgr/ConnectionManager.h"
#include "registry/RegistryKey.h"

#include <new>
#include <wininet.h>

namespace platform {

const GUID kInternetNetwork = {0x436EF144, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};
const GUID kWorkNetwork = {0xA1182988, 0x0D73, 0x439E, {0x87, 0xAD, 0x2A, 0x5B, 0x36, 0x9F, 0x80, 0x8B}};

namespace {

// The record behind each connection handle: the network asked for and the last status seen.
// EstablishConnection allocates it and ReleaseConnection deletes it.
struct Connection {
    GUID network;
    DWORD status;
};

// The device counts as offline only when the Count value can be read as a REG_DWORD and is 0. A
// missing key, a missing value or another type counts as online.
bool DeviceIsOffline() {
    RegistryKey connections(HKEY_LOCAL_MACHINE, L"System\\State\\Connections");
    DWORD count = 1, bytes = sizeof(count);
    return connections.Open(nullptr, false) && connections.ReadData(L"Count", &count, &bytes) &&
           connections.LastType() == REG_DWORD && count == 0;
}

} // namespace

HRESULT MapUrlToNetwork(const wchar_t* url, GUID* network) {
    if (!url || !network) return E_INVALIDARG;
    wchar_t host[256] = L"";
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    // A URL that InternetCrackUrlW cannot split gives E_INVALIDARG and leaves *network untouched.
    if (!InternetCrackUrlW(url, 0, 0, &parts)) return E_INVALIDARG;
    const bool local = !wcschr(host, L'.') || wcsncmp(host, L"127.", 4) == 0;
    *network = local ? kWorkNetwork : kInternetNetwork;
    return S_OK;
}

// The timeout is ignored and the answer is decided at once from the registry. On failure
// *connection stays null, so there is nothing to release.
HRESULT EstablishConnection(const GUID& network, DWORD, HANDLE* connection, DWORD* status) {
    if (!connection || !status) return E_INVALIDARG;
    *connection = nullptr;
    *status = DeviceIsOffline() ? kConnectionFailed : kConnectionConnected;
    if (*status != kConnectionConnected) return E_FAIL;
    auto* made = new (std::nothrow) Connection{network, *status};
    if (!made) return E_OUTOFMEMORY;
    *connection = reinterpret_cast<HANDLE>(made);
    return S_OK;
}

HRESULT ConnectionStatus(HANDLE connection, DWORD* status) {
    if (!connection || !status) return E_INVALIDARG;
    auto* known = reinterpret_cast<Connection*>(connection);
    // Once offline is seen, the stored status becomes failed and stays failed even if the count
    // later rises again.
    if (DeviceIsOffline()) known->status = kConnectionFailed;
    *status = known->status;
    return S_OK;
}

// Takes a handle from EstablishConnection. A null handle does nothing, since deleting null is a
// no-op.
HRESULT ReleaseConnection(HANDLE connection) {
    delete reinterpret_cast<Connection*>(connection);
    return S_OK;
}

bool ConnectionProxy(HANDLE, std::wstring*) { return false; }

} // namespace platform
