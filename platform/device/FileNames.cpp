// Name checks shared by every namespace that stores files.
#include "device/FileNames.h"

namespace platform {
namespace {

// Folds only ASCII letters, which is enough for comparing against the upper-case ASCII device
// names.
wchar_t AsciiUpper(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// upper must already be upper case. Lengths must match, so "CONX" never matches "CON".
bool SameLetters(std::wstring_view text, std::wstring_view upper) {
    if (text.size() != upper.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (AsciiUpper(text[i]) != upper[i]) return false;
    return true;
}

// Besides 0-9, superscript one, two and three (U+00B9, U+00B2, U+00B3) count as digits.
bool IsDeviceDigit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || c == 0x00B9 || c == 0x00B2 || c == 0x00B3;
}

} // namespace

bool IsDeviceName(std::wstring_view component) {
    // Example: "com1 .log" gives base "com1 ", which is trimmed to "com1". It has four characters
    // ending in a digit and its first three match COM, so it is a device.
    std::wstring_view base = component.substr(0, component.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.remove_suffix(1);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (SameLetters(base, device)) return true;
    if (base.size() != 4 || !IsDeviceDigit(base[3])) return false;
    return SameLetters(base.substr(0, 3), L"COM") || SameLetters(base.substr(0, 3), L"LPT");
}

bool IsStorableName(std::wstring_view name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    for (wchar_t c : name)
        if (c < 0x20 || std::wstring_view(L"\\/:<>\"|?*").find(c) != std::wstring_view::npos) return false;
    if (name.back() == L'.' || name.back() == L' ') return false;
    return !IsDeviceName(name);
}

} // namespace platform
