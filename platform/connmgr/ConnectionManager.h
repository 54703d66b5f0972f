// Stand-in for the device's connection manager: maps a URL to a destination network, connects
// synchronously and reports the connection's status. The device counts as connected through the
// network unless HKLM\System\State\Connections holds a `Count` of 0.
#pragma once

#include <windows.h>
#include <string>

namespace platform {

constexpr DWORD kConnectionConnected = 0x10;
constexpr DWORD kConnectionFailed = 0x21;

// The destination network of a URL: the internet, or the work network for hosts without a dot
// (and for loopback addresses).
HRESULT MapUrlToNetwork(const wchar_t* url, GUID* network);
HRESULT EstablishConnection(const GUID& network, DWORD timeoutMs, HANDLE* connection, DWORD* status);
HRESULT ConnectionStatus(HANDLE connection, DWORD* status);
HRESULT ReleaseConnection(HANDLE connection);
// The proxy the connection goes through ("host:port"), or false for a direct connection.
bool ConnectionProxy(HANDLE connection, std::wstring* proxy);

extern const GUID kInternetNetwork;
extern const GUID kWorkNetwork;

} // namespace platform
