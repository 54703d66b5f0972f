// Formatting and strict parsing of temporary names.
#include "archive/TemporaryName.h"

#include <windows.h>

namespace zip {
namespace {

constexpr wchar_t kPrefix[] = L"VEXP";
constexpr wchar_t kSuffix[] = L".zip";
// Parsing accepts only these upper-case digits, so a lower-case variant of a name is not taken as
// a temporary name.
constexpr wchar_t kDigits[] = L"0123456789ABCDEF";

// Writes the most significant digit first: with 8 digits the shifts run from 28 down to 0, so
// 0x11C becomes "0000011C".
void AppendHex(std::wstring* out, uint64_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out->push_back(kDigits[(value >> shift) & 0xF]);
}

// Upper-case digits only: a name FormatTemporaryName cannot have written is not ours.
bool TakeHex(std::wstring_view* text, int digits, uint64_t* value) {
    if (text->size() < static_cast<size_t>(digits)) return false;
    uint64_t result = 0;
    for (int i = 0; i < digits; ++i) {
        const wchar_t c = (*text)[i];
        uint64_t digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else
            return false;
        // Sixteen digits fill exactly 64 bits, so the result cannot overflow.
        result = (result << 4) | digit;
    }
    // Text is consumed only on success.
    text->remove_prefix(digits);
    *value = result;
    return true;
}

bool Take(std::wstring_view* text, std::wstring_view expected) {
    if (text->substr(0, expected.size()) != expected) return false;
    text->remove_prefix(expected.size());
    return true;
}

} // namespace

// 4 + 8 + 1 + 16 + 1 + 8 + 4 characters make the 42 of kTemporaryNameLength.
std::wstring FormatTemporaryName(const TemporaryName& name) {
    std::wstring text;
    text.reserve(kTemporaryNameLength);
    text += kPrefix;
    AppendHex(&text, name.owner.pid, 8);
    text += L'-';
    AppendHex(&text, name.owner.started, 16);
    text += L'-';
    AppendHex(&text, name.random, 8);
    text += kSuffix;
    return text;
}

bool ParseTemporaryName(std::wstring_view text, TemporaryName* parsed) {
    uint64_t pid = 0, started = 0, random = 0;
    if (!Take(&text, kPrefix) || !TakeHex(&text, 8, &pid) || !Take(&text, L"-") ||
        !TakeHex(&text, 16, &started) || !Take(&text, L"-") || !TakeHex(&text, 8, &random))
        return false;
    // The suffix must be everything that remains, so any extra trailing text rejects the name.
    // `parsed` is written only once every part has matched.
    if (text != kSuffix) return false;
    // Eight hex digits never exceed 32 bits, so the cast drops nothing.
    parsed->owner.pid = static_cast<uint32_t>(pid);
    parsed->owner.started = started;
    parsed->random = static_cast<uint32_t>(random);
    return true;
}

} // namespace zip
