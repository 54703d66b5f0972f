// CRC-32 of recycled file names.
#include "NameChecksum.h"

#include <windows.h>

#include <array>
#include <string>

namespace shell {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u; // 0x04C11DB7 reflected

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ kPolynomial : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

} // namespace

uint32_t Crc32(uint32_t crc, const void* bytes, size_t count) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    crc = ~crc;
    for (size_t i = 0; i < count; ++i)
        crc = kTable[(crc ^ at[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t NameChecksum(std::wstring_view name) {
    std::wstring lower(name);
    if (!lower.empty()) CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    // wchar_t is 16 bits little-endian here: the string's bytes are its UTF-16LE form.
    return Crc32(0, lower.data(), lower.size() * sizeof(wchar_t));
}

} // namespace shell
