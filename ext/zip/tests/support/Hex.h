// Hex text to bytes and back, for test vectors.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

namespace ziptest {

// Digits are taken in pairs and an odd trailing digit is ignored, so "0aF" gives {0x0a}. A pair
// that is not hex makes `std::stoi` throw.
inline std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::string ToHex(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        // The high nibble comes first, in lowercase, so 0xAB becomes "ab".
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    return hex;
}

inline std::vector<uint8_t> Repeat(uint8_t byte, size_t count) {
    return std::vector<uint8_t>(count, byte);
}
inline std::vector<uint8_t> Text(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace ziptest
