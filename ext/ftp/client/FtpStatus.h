// The results of the FTP client. 0 is success; the platform's socket errors (10000 and up) and the
// certificate check's codes (CERT_E_*, e.g. 0x800B0109 untrusted root, 0x800B010F wrong name) pass
// through unchanged, so that the system's error texts describe them.
#pragma once

#include <stdint.h>

namespace ftp {

using FtpResult = int32_t;

constexpr FtpResult kFtpOk = 0;
constexpr FtpResult kFtpFileNotFound = 2;      // ERROR_FILE_NOT_FOUND: reply 421 or 450
constexpr FtpResult kFtpAccessDenied = 5;      // ERROR_ACCESS_DENIED: reply 332, 532 or 550
constexpr FtpResult kFtpNoMemory = 8;          // ERROR_NOT_ENOUGH_MEMORY
constexpr FtpResult kFtpReadFault = 30;        // ERROR_READ_FAULT: a download ended before its announced size
constexpr FtpResult kFtpDiskFull = 112;        // ERROR_DISK_FULL: reply 452
constexpr FtpResult kFtpInvalidName = 123;     // ERROR_INVALID_NAME: a name or path with CR, LF or NUL
constexpr FtpResult kFtpPathTooLong = 206;     // ERROR_FILENAME_EXCED_RANGE: a path that does not fit
constexpr FtpResult kFtpTimeout = 1460;        // ERROR_TIMEOUT: no answer or no progress in time
constexpr FtpResult kFtpConnectionClosed = -3; // the control connection ended while a reply was awaited
constexpr FtpResult kFtpNotLoggedIn = 37111;   // reply 530
constexpr FtpResult kFtpNoData = 37116;        // the listing ended, or no size is obtainable
constexpr FtpResult kFtpBusy = 37118;          // a data connection is open; or not supported
constexpr FtpResult kFtpTlsRefused = 38385;    // TLS was required and the server refused AUTH TLS
constexpr FtpResult kFtpTlsFailed = 38386;     // the TLS handshake or a TLS record failed
constexpr FtpResult kFtpBadReply = 38387;      // any reply other than the one the step expects
constexpr FtpResult kFtpNotConnected = 38388;  // an operation on a client that is not connected

// The one rule that turns an unexpected reply code into a status.
FtpResult MapReply(int code);

} // namespace ftp
