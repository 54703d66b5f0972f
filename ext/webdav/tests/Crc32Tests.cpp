// The running CRC-32 of transfers: the standard check value, and the same value however the bytes
// are split between calls.
#include "client/Crc32.h"

#include <gtest/gtest.h>

#include <string>

using webdav::Crc32Update;

namespace {

TEST(Crc32, MatchesTheStandardCheckValueInAnyPieces) {
    const std::string text = "123456789";
    EXPECT_EQ(Crc32Update(0, text.data(), text.size()), 0xCBF43926u);
    EXPECT_EQ(Crc32Update(0, nullptr, 0), 0u);
    std::string long_text;
    for (int i = 0; i < 1000; ++i) long_text += static_cast<char>(i * 7 + i / 3);
    const uint32_t whole = Crc32Update(0, long_text.data(), long_text.size());
    for (size_t split : {1u, 7u, 8u, 9u, 500u, 999u}) {
        uint32_t crc = Crc32Update(0, long_text.data(), split);
        crc = Crc32Update(crc, long_text.data() + split, long_text.size() - split);
        EXPECT_EQ(crc, whole) << split;
    }
}

} // namespace
