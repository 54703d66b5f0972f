/*
 * Reads the server's WWW-Authenticate challenges and builds Authorization header values for Basic
 * and Digest. ParseChallenges splits the joined header values into lines, ReadParameters fills an
 * AuthChallenge from each line, and the first usable Digest challenge wins over the first Basic
 * one. BasicAuthorization Base64-encodes "user:password". DigestAuthorization hashes the HA1, HA2
 * and response values with Md5Hex, which uses the platform CryptoAPI, and escapes the quoted
 * fields. No state is kept between calls.
 */
#include "client/HttpAuth.h"

#include <windows.h>
#include <wincrypt.h>

#include <stdio.h>

#include <vector>

namespace webdav {
namespace {

// The size check comes first, so a line shorter than the word is false without comparing.
bool StartsWithNoCase(const std::string& text, size_t at, const char* word) {
    const size_t length = strlen(word);
    return text.size() >= at + length && _strnicmp(text.c_str() + at, word, length) == 0;
}

// key=value or key="quoted value" pairs after the scheme word, separated by commas.
void ReadParameters(const std::string& text, size_t at, AuthChallenge* challenge) {
    // Each round skips separators, takes the key up to the next '=', then reads a quoted or a
    // plain value. For `realm="a\"b", nonce=xyz` this gives realm a"b and nonce xyz.
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == ',' || text[at] == '\t')) ++at;
        const size_t equals = text.find('=', at);
        // Text with no '=' left ends the parsing, and any trailing words are ignored.
        if (equals == std::string::npos) break;
        std::string key = text.substr(at, equals - at);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        at = equals + 1;
        std::string value;
        if (at < text.size() && text[at] == '"') {
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                // A backslash makes the next character literal, and the backslash itself is
                // dropped.
                if (text[at] == '\\' && at + 1 < text.size()) ++at;
                value.push_back(text[at]);
            }
            // Steps past the closing quote. An unterminated quote leaves `at` past the end, which
            // ends the loop.
            ++at;
        } else {
            while (at < text.size() && text[at] != ',') value.push_back(text[at++]);
            while (!value.empty() && value.back() == ' ') value.pop_back();
        }
        // Keys match in any case, unknown keys are ignored, and a repeated key overwrites the
        // earlier value.
        if (_stricmp(key.c_str(), "realm") == 0) challenge->realm = value;
        else if (_stricmp(key.c_str(), "nonce") == 0) challenge->nonce = value;
        else if (_stricmp(key.c_str(), "opaque") == 0) challenge->opaque = value;
        else if (_stricmp(key.c_str(), "algorithm") == 0) challenge->algorithm = value;
        else if (_stricmp(key.c_str(), "qop") == 0) challenge->qop = value;
        else if (_stricmp(key.c_str(), "stale") == 0) challenge->stale = _stricmp(value.c_str(), "true") == 0;
    }
}

// Splits on commas, trims spaces and looks for the exact, case-sensitive token "auth". For
// example, "auth-int, auth" is true and "auth-int" is false.
bool QopHasAuth(const std::string& qop) {
    size_t at = 0;
    while (at <= qop.size()) {
        size_t end = qop.find(',', at);
        if (end == std::string::npos) end = qop.size();
        std::string token = qop.substr(at, end - at);
        while (!token.empty() && token.front() == ' ') token.erase(0, 1);
        while (!token.empty() && token.back() == ' ') token.pop_back();
        if (token == "auth") return true;
        at = end + 1;
    }
    return false;
}

// Each 3 bytes become 4 characters. A leftover 1 byte gives 2 characters plus "==", and 2 bytes
// give 3 plus "=". For example, "ab" becomes "YWI=".
std::string Base64(const std::string& bytes) {
    static const char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += {kTable[v >> 18], kTable[(v >> 12) & 63], kTable[(v >> 6) & 63], kTable[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        out += {kTable[v >> 18], kTable[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += {kTable[v >> 18], kTable[(v >> 12) & 63], kTable[(v >> 6) & 63], '='};
    }
    return out;
}

// Quoted-string content: the user name and URI go between double quotes.
std::string Quoted(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

} // namespace

// A verify-only provider is enough for hashing. The 16-byte digest comes back as 32 lowercase hex
// characters, and any failed step gives an empty string.
std::string Md5Hex(const std::string& text) {
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    std::string result;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return result;
    if (CryptCreateHash(provider, CALG_MD5, 0, 0, &hash)) {
        BYTE digest[16];
        DWORD size = sizeof(digest);
        if (CryptHashData(hash, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0) &&
            CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0)) {
            char hex[33];
            for (int i = 0; i < 16; ++i) sprintf(hex + i * 2, "%02x", digest[i]);
            result.assign(hex, 32);
        }
        CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
    return result;
}

// Each '\n'-separated line is one challenge. A trailing '\r' is dropped, so CRLF-joined values
// also work.
AuthChallenge ParseChallenges(const std::string& headers) {
    AuthChallenge best;
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find('\n', start);
        if (end == std::string::npos) end = headers.size();
        std::string line = headers.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        AuthChallenge candidate;
        // The offset 7 is the length of "Digest ", trailing space included.
        if (StartsWithNoCase(line, 0, "Digest ")) {
            candidate.scheme = AuthChallenge::kDigest;
            ReadParameters(line, 7, &candidate);
            // A missing algorithm counts as MD5.
            const bool md5 = candidate.algorithm.empty() || _stricmp(candidate.algorithm.c_str(), "MD5") == 0 ||
                             _stricmp(candidate.algorithm.c_str(), "MD5-sess") == 0;
            const bool qopOk = candidate.qop.empty() || QopHasAuth(candidate.qop);
            // Digest challenges with another algorithm, without "auth" among the qop values, or
            // without a nonce are skipped entirely.
            if (!md5 || !qopOk || candidate.nonce.empty()) continue;
            // When the server offers several qop values, "auth" is the one answered, so the header
            // and the hash use the same value.
            if (!candidate.qop.empty()) candidate.qop = "auth";
            // Only the first usable Digest is kept, and it replaces a Basic found earlier.
            if (best.scheme != AuthChallenge::kDigest) best = candidate;
        } else if (StartsWithNoCase(line, 0, "Basic")) {
            candidate.scheme = AuthChallenge::kBasic;
            ReadParameters(line, 5, &candidate);
            if (best.scheme == AuthChallenge::kNone) best = candidate;
        }
    }
    return best;
}

// For user "u" and password "p" this gives "Basic dTpw".
std::string BasicAuthorization(const std::string& user, const std::string& password) {
    return "Basic " + Base64(user + ":" + password);
}

std::string DigestAuthorization(const AuthChallenge& challenge, const std::string& user,
                                const std::string& password, const std::string& method, const std::string& uri,
                                uint32_t nonceCount, const std::string& cnonce) {
    // HA1 is MD5(user:realm:password). For MD5-sess it is hashed again with the nonce and cnonce.
    std::string ha1 = Md5Hex(user + ":" + challenge.realm + ":" + password);
    const bool sess = _stricmp(challenge.algorithm.c_str(), "MD5-sess") == 0;
    if (sess) ha1 = Md5Hex(ha1 + ":" + challenge.nonce + ":" + cnonce);
    const std::string ha2 = Md5Hex(method + ":" + uri);
    char count[9];
    // The nonce count is written as 8 lowercase hex digits, so 1 becomes "00000001" and 26 becomes
    // "0000001a".
    sprintf(count, "%08x", nonceCount);
    // With qop the response covers nc, cnonce and qop. Without qop it is MD5(HA1:nonce:HA2).
    const std::string response = challenge.qop.empty()
                                     ? Md5Hex(ha1 + ":" + challenge.nonce + ":" + ha2)
                                     : Md5Hex(ha1 + ":" + challenge.nonce + ":" + count + ":" + cnonce + ":" +
                                              challenge.qop + ":" + ha2);
    std::string header = "Digest username=\"" + Quoted(user) + "\", realm=\"" + Quoted(challenge.realm) +
                         "\", nonce=\"" + Quoted(challenge.nonce) + "\", uri=\"" + Quoted(uri) + "\", response=\"" +
                         response + "\"";
    // The algorithm is echoed unquoted, exactly as the server sent it.
    if (!challenge.algorithm.empty()) header += ", algorithm=" + challenge.algorithm;
    if (!challenge.opaque.empty()) header += ", opaque=\"" + Quoted(challenge.opaque) + "\"";
    // nc and cnonce are sent only with qop, matching the inputs of the response hash.
    if (!challenge.qop.empty()) header += ", qop=" + challenge.qop + ", nc=" + count + ", cnonce=\"" + cnonce + "\"";
    return header;
}

} // namespace webdav
