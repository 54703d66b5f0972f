// The ciphers and hashes against their published vectors: AES (FIPS-197), SHA-1 (RFC 3174),
// HMAC-SHA1 (RFC 2202), PBKDF2-HMAC-SHA1 (RFC 6070), and the traditional cipher against bytes
// that Python's zipfile deciphers. Both block-function paths (processor instructions and
// portable code) are run where the processor has the instructions.
#include "crypto/Aes.h"
#include "crypto/AesCtr.h"
#include "crypto/HmacSha1.h"
#include "crypto/Pbkdf2.h"
#include "crypto/Sha1.h"
#include "crypto/TraditionalCipher.h"
#include "support/Hex.h"

#include <gtest/gtest.h>

using namespace zip;
using namespace ziptest;

namespace {

// Runs `body` once per available implementation and restores the default.
template <typename Body> void ForEachPath(bool hardwareAvailable, void (*use)(bool), Body body) {
    // Portable code runs first on every processor, and the processor round is skipped, not failed,
    // where the instructions are missing, so each trace names a path that really ran.
    for (bool hardware : {false, true}) {
        if (hardware && !hardwareAvailable) continue;
        SCOPED_TRACE(hardware ? "processor instructions" : "portable code");
        use(hardware);
        body();
    }
    // This runs after the loop, and an ASSERT inside `body` returns only from that lambda, so even
    // a failed run leaves later tests on the default path.
    use(true);
}

// Hex strings; a 16, 24 or 32-byte key picks the 128, 192 or 256-bit form and so the number of
// rounds.
struct AesVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The last three share one plaintext, so only the key length changes between them.
const AesVector kAesVectors[] = {
    // FIPS-197 appendix B and C.1 to C.3.
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089"},
};

TEST(Aes, EncryptsTheFipsVectorsOnEveryPath) {
    ForEachPath(Aes::HardwareAvailable(), Aes::UseHardware, [] {
        for (const AesVector& v : kAesVectors) {
            Aes aes;
            const auto key = FromHex(v.key);
            // Ending here leaves only this pass of the lambda; the other vectors and paths still
            // run.
            ASSERT_TRUE(aes.SetKey(key.data(), key.size()));
            // Six copies, so that the four-block lanes and the single-block tail both run.
            std::vector<uint8_t> blocks;
            for (int i = 0; i < 6; ++i) {
                const auto plain = FromHex(v.plain);
                blocks.insert(blocks.end(), plain.begin(), plain.end());
            }
            // Source and destination are the same buffer, so the test also checks in-place use.
            // Six blocks split as one group of four plus two single blocks.
            aes.EncryptBlocks(blocks.data(), blocks.data(), 6);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(ToHex(blocks.data() + 16 * i, 16), v.cipher) << v.key;
        }
    });
}

TEST(Aes, RefusesKeysOfOtherLengths) {
    Aes aes;
    // The buffer covers the longest length tried; its contents do not matter, because every length
    // here must be refused.
    const uint8_t key[33] = {};
    // Each length is next to the valid ones (15 and 17 around 16, 33 past 32) or far below them.
    for (size_t length : {0u, 8u, 15u, 17u, 33u})
        EXPECT_FALSE(aes.SetKey(key, length)) << length;
}

TEST(AesCtr, CountsLittleEndianFromOneAndIsItsOwnInverse) {
    // The first key stream block is the encryption of the counter block 01 00 .. 00.
    const auto key = FromHex("000102030405060708090a0b0c0d0e0f");
    Aes aes;
    aes.SetKey(key.data(), key.size());
    // The first block is 01 00 .. 00 and the second is 02 00 .. 00: a counter that starts at one
    // and adds one per block, low byte first.
    uint8_t counter[32] = {1};
    counter[16] = 2;
    // The two enciphered counter blocks are the expected key stream for 32 bytes.
    aes.EncryptBlocks(counter, counter, 2);
    AesCtr ctr;
    ctr.SetKey(key.data(), key.size());
    // The data is zero, so after Apply it holds the key stream itself.
    uint8_t data[32] = {};
    // 5 + 27 = 32 bytes. The cut falls inside the first block, so the 11 unused key stream bytes
    // must carry over to the second call.
    ctr.Apply(data, 5); // an odd split must not disturb the stream
    ctr.Apply(data + 5, 27);
    EXPECT_EQ(ToHex(data, 32), ToHex(counter, 32));

    // 1000 bytes are 62 full blocks plus an 8-byte tail.
    std::vector<uint8_t> text(1000);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> round = text;
    AesCtr forth, back;
    forth.SetKey(key.data(), key.size());
    back.SetKey(key.data(), key.size());
    forth.Apply(round.data(), round.size());
    // This guards against an Apply that leaves the data unchanged, which would also pass the round
    // trip.
    EXPECT_NE(round, text);
    // Here the cut is at 333, 20 blocks and 13 bytes, unlike the single call that enciphered it.
    // Deciphering is the same XOR with the same stream.
    back.Apply(round.data(), 333);
    back.Apply(round.data() + 333, round.size() - 333);
    EXPECT_EQ(round, text);
}

TEST(Sha1, HashesTheRfc3174Vectors) {
    // 80 copies of 8 bytes make 640 bytes: exactly ten 64-byte blocks, so the padding takes a
    // block of its own.
    std::string tenfold;
    for (int i = 0; i < 80; ++i)
        tenfold += "01234567";
    const struct {
        std::string message;
        const char* digest;
    } vectors[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {tenfold, "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    };
    ForEachPath(Sha1::HardwareAvailable(), Sha1::UseHardware, [&] {
        for (const auto& v : vectors) {
            uint8_t digest[20];
            Sha1 whole;
            whole.Update(v.message.data(), v.message.size());
            whole.Final(digest);
            EXPECT_EQ(ToHex(digest, 20), v.digest) << v.message.size();
            // Fed in uneven pieces, the result is the same.
            Sha1 pieces;
            // 37 does not divide 64, so pieces cross block edges, and `min` shortens the last one.
            // An empty message makes no Update call at all, leaving Final to pad on its own.
            for (size_t at = 0; at < v.message.size(); at += 37)
                pieces.Update(v.message.data() + at, std::min<size_t>(37, v.message.size() - at));
            pieces.Final(digest);
            EXPECT_EQ(ToHex(digest, 20), v.digest) << v.message.size();
        }
    });
}

TEST(HmacSha1, AuthenticatesTheRfc2202VectorsOnEveryPath) {
    const struct {
        std::vector<uint8_t> key;
        std::vector<uint8_t> data;
        const char* mac;
    } vectors[] = {
        {Repeat(0x0b, 20), Text("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
        {Text("Jefe"), Text("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {Repeat(0xaa, 20), Repeat(0xdd, 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), Repeat(0xcd, 50),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {Repeat(0x0c, 20), Text("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {Repeat(0xaa, 80), Text("Test Using Larger Than Block-Size Key - Hash Key First"),
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {Repeat(0xaa, 80), Text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    ForEachPath(Sha1::HardwareAvailable(), Sha1::UseHardware, [&] {
        for (const auto& v : vectors) {
            HmacSha1 hmac;
            // The 80-byte keys are longer than the 64-byte block, which sends them through the
            // key-hashing branch.
            hmac.SetKey(v.key.data(), v.key.size());
            uint8_t mac[20];
            // Twice with one key: Final must leave the key ready for the next message.
            for (int round = 0; round < 2; ++round) {
                hmac.Update(v.data.data(), v.data.size());
                hmac.Final(mac);
                // A second equal result shows that Final restored the keyed state instead of
                // leaving the finished hash.
                EXPECT_EQ(ToHex(mac, 20), v.mac) << "round " << round;
            }
        }
    });
}

TEST(Pbkdf2, DerivesTheRfc6070VectorsOnEveryPath) {
    const struct {
        std::string password;
        std::string salt;
        uint32_t iterations;
        const char* key;
    } vectors[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    // PBKDF2 restarts the block function from keyed states: both paths must agree on them.
    ForEachPath(Sha1::HardwareAvailable(), Sha1::UseHardware, [&] {
        for (const auto& v : vectors) {
            // Each output length comes from its hex digest: 40 digits give 20 bytes, 32 give 16,
            // and 50 give 25. 25 needs a second block, cut to 5 bytes.
            const size_t length = strlen(v.key) / 2;
            std::vector<uint8_t> key(length);
            // The explicit lengths keep the embedded NUL bytes: "pass\0word" is 9 bytes and
            // "sa\0lt" is 5.
            Pbkdf2HmacSha1(reinterpret_cast<const uint8_t*>(v.password.data()), v.password.size(),
                           reinterpret_cast<const uint8_t*>(v.salt.data()), v.salt.size(), v.iterations,
                           key.data(), length);
            EXPECT_EQ(ToHex(key.data(), length), v.key) << v.password << " " << v.iterations;
        }
    });
}

TEST(TraditionalCipher, MatchesBytesAnotherImplementationDeciphers) {
    // Ciphertext of the header 00..09 34 12 and "hello world" under "secret"; Python's zipfile
    // deciphers it back to that plaintext.
    const std::string cipherHex = "c888c2bf0de3a403f4150c0864a8f77b65522a39334678";
    // A 12-byte header and 11 bytes of text make 23 bytes, matching the 46 hex digits above.
    std::vector<uint8_t> plain = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x34, 0x12};
    for (char c : std::string("hello world"))
        plain.push_back(static_cast<uint8_t>(c));
    const uint8_t password[] = {'s', 'e', 'c', 'r', 'e', 't'};

    std::vector<uint8_t> data = plain;
    TraditionalCipher encrypt;
    // `sizeof` gives 6: the password has no terminator, and none is hashed in.
    encrypt.Init(password, sizeof(password));
    // A cut at 5 tests that the cipher's state carries across calls.
    encrypt.Encrypt(data.data(), 5);
    encrypt.Encrypt(data.data() + 5, data.size() - 5);
    EXPECT_EQ(ToHex(data.data(), data.size()), cipherHex);

    // A new object, because the encrypting one's keys have moved past the data. Deciphering must
    // start again from the password.
    TraditionalCipher decrypt;
    decrypt.Init(password, sizeof(password));
    decrypt.Decrypt(data.data(), data.size());
    EXPECT_EQ(data, plain);
}

} // namespace
