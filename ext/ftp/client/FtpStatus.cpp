/*
 * Turns an FTP reply code the current step did not expect into one of the client's statuses, with
 * kFtpBadReply for every unlisted code.
 */
#include "client/FtpStatus.h"

namespace ftp {

FtpResult MapReply(int code) {
    switch (code) {
    case 421:
    case 450:
        return kFtpFileNotFound;
    case 332:
    case 532:
    case 550:
        return kFtpAccessDenied;
    case 452:
        return kFtpDiskFull;
    case 530:
        return kFtpNotLoggedIn;
    default:
        return kFtpBadReply;
    }
}

} // namespace ftp
