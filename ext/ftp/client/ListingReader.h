// The state of one listing of FtpClient: the bytes received and not yet read as lines.
#pragma once

#include "client/FtpClient.h"

#include <vector>

namespace ftp {

struct FtpClient::ListingReader {
    std::vector<char> buffer = std::vector<char>(16384);
    size_t start = 0; // first byte not yet read as a line
    size_t end = 0;   // one past the last byte received
    bool ended = false;
    bool discarding = false; // dropping the rest of an over-long line
    bool mlsd = false;
    bool foldersOnly = false;
    ListClock clock;
};

} // namespace ftp
