// AES-GCM as the TLS records use it, on the platform's BCrypt behind mbedTLS's interface: the
// published test vectors, a tag that does not match, and what the glue refuses.
#include "mbedtls/gcm.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Decodes each pair of hex digits into one byte; an odd final character is dropped, and a non-hex
// pair makes std::stoul throw.
std::vector<unsigned char> Hex(const std::string& text) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Every field is hex text, decoded with Hex where it is used.
struct Vector {
    const char *key, *iv, *add, *plain, *cipher, *tag;
};

// Test cases 4 and 16 of the published GCM test vectors (AES-128 and AES-256, with additional data).
const Vector kVectors[] = {
    {"feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf"
     "5aa0de657"
     "ba637b39",
     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84aa051ba30b3"
     "96a0aac97"
     "3d58e091",
     "5bc94fbc3221a5db94fae95ae7121a47"},
    {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf"
     "5aa0de657"
     "ba637b39",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6"
     "393ba7a0a"
     "bcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
};

// For each vector, the key is set with its size in bits (16 bytes give 128, 32 give 256). The data
// is encrypted with a 16-byte tag and compared to the expected result, then decrypted in place.
// Finally, one changed bit must make the check fail.
TEST(TlsGcm, MatchesThePublishedVectorsBothWays) {
    for (const Vector& v : kVectors) {
        const auto key = Hex(v.key), iv = Hex(v.iv), add = Hex(v.add), plain = Hex(v.plain);
        mbedtls_gcm_context gcm;
        mbedtls_gcm_init(&gcm);
        ASSERT_EQ(mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_AES, key.data(),
                                     static_cast<unsigned>(key.size() * 8)),
                  0);
        // A full 16-byte tag, matching the 32 hex digits of each expected tag.
        std::vector<unsigned char> sealed(plain.size()), tag(16);
        ASSERT_EQ(mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_ENCRYPT, plain.size(), iv.data(), iv.size(),
                                            add.data(), add.size(), plain.data(), sealed.data(), tag.size(),
                                            tag.data()),
                  0);
        EXPECT_EQ(sealed, Hex(v.cipher));
        EXPECT_EQ(tag, Hex(v.tag));

        // In place, as the record layer does it.
        std::vector<unsigned char> record = sealed;
        // Input and output are the same buffer, so the call must cope with overlapping source and
        // destination.
        EXPECT_EQ(mbedtls_gcm_auth_decrypt(&gcm, record.size(), iv.data(), iv.size(), add.data(), add.size(),
                                           tag.data(), tag.size(), record.data(), record.data()),
                  0);
        EXPECT_EQ(record, plain);

        // A fresh copy is needed, because the successful decryption above overwrote the record
        // with plaintext.
        record = sealed;
        // Flips the lowest bit of one ciphertext byte while the tag stays the same, so
        // authentication must fail.
        record[5] ^= 1;
        EXPECT_EQ(mbedtls_gcm_auth_decrypt(&gcm, record.size(), iv.data(), iv.size(), add.data(), add.size(),
                                           tag.data(), tag.size(), record.data(), record.data()),
                  MBEDTLS_ERR_GCM_AUTH_FAILED);
        EXPECT_EQ(record, std::vector<unsigned char>(record.size(), 0)); // nothing unverified is handed out
        // The context is initialised in each pass, so it is freed in each pass too.
        mbedtls_gcm_free(&gcm);
    }
}

// Only AES keys and the one-shot calls with a 12-byte nonce are accepted; every other path returns
// MBEDTLS_ERR_GCM_BAD_INPUT.
TEST(TlsGcm, RefusesWhatItDoesNotImplement) {
    const auto key = Hex(kVectors[0].key);
    unsigned char iv[16] = {}, tag[16] = {}, data[16] = {};
    mbedtls_gcm_context gcm;
    mbedtls_gcm_init(&gcm);
    EXPECT_EQ(mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_CAMELLIA, key.data(), 128),
              MBEDTLS_ERR_GCM_BAD_INPUT);
    // The refused key leaves the same context usable for an AES key afterwards.
    ASSERT_EQ(mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_AES, key.data(), 128), 0);
    EXPECT_EQ(
        mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_ENCRYPT, 16, iv, 16, nullptr, 0, data, data, 16, tag),
        MBEDTLS_ERR_GCM_BAD_INPUT); // 16-byte nonce
    // Decryption through crypt_and_tag is refused even with a 12-byte nonce; decryption goes
    // through mbedtls_gcm_auth_decrypt, as in the test above.
    EXPECT_EQ(
        mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_DECRYPT, 16, iv, 12, nullptr, 0, data, data, 16, tag),
        MBEDTLS_ERR_GCM_BAD_INPUT);
    // The streaming interface is refused even in encrypt mode with a 12-byte nonce.
    EXPECT_EQ(mbedtls_gcm_starts(&gcm, MBEDTLS_GCM_ENCRYPT, iv, 12, nullptr, 0), MBEDTLS_ERR_GCM_BAD_INPUT);
    mbedtls_gcm_free(&gcm);
}

} // namespace
