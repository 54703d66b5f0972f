// The client's own HTTP authentication: choosing a challenge and computing the Digest answer.
#include "client/HttpAuth.h"

#include <gtest/gtest.h>

using namespace webdav;

namespace {

// Challenges come one per line, and Digest is taken over Basic when it can be answered. A Digest
// offering SHA-256 or only qop auth-int is passed over for the next usable challenge. A set with
// neither Digest nor Basic gives kNone.
TEST(HttpAuth, PrefersDigestWithMd5AndSkipsWhatItCannotAnswer) {
    AuthChallenge c = ParseChallenges("Basic realm=\"r\"\nDigest realm=\"dav\", nonce=\"n1\", algorithm=MD5, qop=\"auth\"\n");
    EXPECT_EQ(c.scheme, AuthChallenge::kDigest);
    EXPECT_EQ(c.realm, "dav");
    EXPECT_EQ(c.nonce, "n1");
    EXPECT_EQ(c.qop, "auth");
    // lighttpd offers SHA-256 first; only MD5 is answered.
    c = ParseChallenges("Digest realm=\"dav\", charset=\"UTF-8\", algorithm=SHA-256, nonce=\"a\", qop=\"auth\"\n"
                        "Digest realm=\"dav\", charset=\"UTF-8\", algorithm=MD5, nonce=\"b\", qop=\"auth\"\n");
    EXPECT_EQ(c.scheme, AuthChallenge::kDigest);
    EXPECT_EQ(c.nonce, "b");
    c = ParseChallenges("Digest realm=\"dav\", nonce=\"x\", qop=\"auth-int\"\nBasic realm=\"b\"");
    EXPECT_EQ(c.scheme, AuthChallenge::kBasic);
    EXPECT_EQ(ParseChallenges("Negotiate\nNTLM").scheme, AuthChallenge::kNone);
    // stale=TRUE, unquoted, is read into the stale flag.
    EXPECT_TRUE(ParseChallenges("Digest realm=\"a\", nonce=\"b\", stale=TRUE").stale);
}

// With the client nonce fixed to "0a4f113b" and nonce count 1, the response hash is fully
// determined and can be compared with a known value. The count is written as eight hex digits, and
// opaque is echoed unchanged.
TEST(HttpAuth, ComputesTheDigestOfRfc2617sExample) {
    AuthChallenge challenge;
    challenge.scheme = AuthChallenge::kDigest;
    challenge.realm = "testrealm@host.com";
    challenge.nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    challenge.opaque = "5ccc069c403ebaf9f0171e9517f40e41";
    challenge.qop = "auth";
    const std::string header = DigestAuthorization(challenge, "Mufasa", "Circle Of Life", "GET", "/dir/index.html", 1,
                                                   "0a4f113b");
    EXPECT_NE(header.find("response=\"6629fae49393a05397450978507c4ef1\""), std::string::npos) << header;
    EXPECT_NE(header.find("nc=00000001"), std::string::npos);
    EXPECT_NE(header.find("opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""), std::string::npos);
}

// The expected header is "Basic " followed by the base64 of user, ':' and password, with nothing
// escaped or quoted.
TEST(HttpAuth, BasicCarriesUserAndPasswordAsTheyAre) {
    EXPECT_EQ(BasicAuthorization("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(BasicAuthorization("a", "b"), "Basic YTpi");
}

} // namespace
