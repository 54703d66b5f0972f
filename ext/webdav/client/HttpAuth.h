// HTTP authentication done by the client itself on top of WinInet (whose Digest support is missing
// on some platforms): the server's challenge is read from a 401 answer and every later request of the
// session carries an Authorization header computed from it. Credentials never travel in URLs.
#pragma once

#include <stdint.h>

#include <string>

namespace webdav {

struct AuthChallenge {
    enum Scheme { kNone, kBasic, kDigest } scheme = kNone;
    std::string realm, nonce, opaque, algorithm, qop;
    bool stale = false;
};

// Picks the strongest challenge of the WWW-Authenticate values (joined by '\n'): Digest with MD5 (or
// MD5-sess, qop "auth" or none) before Basic. kNone when none is usable.
AuthChallenge ParseChallenges(const std::string& headers);

// The value of the Authorization header for one request. `nonceCount` counts the requests made with
// the challenge's nonce (1 for the first); `cnonce` is the client's own random text.
std::string BasicAuthorization(const std::string& user, const std::string& password);
std::string DigestAuthorization(const AuthChallenge& challenge, const std::string& user,
                                const std::string& password, const std::string& method, const std::string& uri,
                                uint32_t nonceCount, const std::string& cnonce);

std::string Md5Hex(const std::string& text);

} // namespace webdav
