// Code page conversions go through the platform's MultiByteToWideChar / WideCharToMultiByte,
// with buffers sized to each name.
#include "archive/NameCodec.h"
#include "archive/ZipEntry.h"
#include "archive/ZipRecords.h"
#include "device/FileNames.h"

#include <windows.h>
#include <vector>

namespace zip {

// Maps the archive's two symbolic code pages to the Win32 ones. Every other value, kCodePageUtf8
// (65001, CP_UTF8) among them, passes on unchanged as a Win32 code page number.
uint32_t SystemCodePage(uint32_t codePage) {
    switch (codePage) {
    case kCodePageAnsi:
        return CP_ACP;
    case kCodePageOem:
        return CP_OEMCP;
    default:
        return codePage;
    }
}

namespace {

// Also true for an empty component, so a component that trimming emptied makes SafeComponent
// return "".
bool IsDotsAndSpaces(std::wstring_view component) {
    for (wchar_t c : component)
        if (c != L'.' && c != L' ') return false;
    return true;
}

bool IsDrive(std::wstring_view component) {
    return component.size() == 2 && component[1] == L':' &&
           ((component[0] >= L'A' && component[0] <= L'Z') || (component[0] >= L'a' && component[0] <= L'z'));
}

// Characters below 0x20, DEL and the listed ones become '_'. Separators never reach here, since
// NeutralizeName splits on them first.
wchar_t SafeCharacter(wchar_t c) {
    if (c < 0x20 || c == 0x7F) return L'_';
    switch (c) {
    case L':':
    case L'<':
    case L'>':
    case L'"':
    case L'|':
    case L'?':
    case L'*':
        return L'_';
    default:
        return c;
    }
}

// The component as Win32 will name it, or "" when it names nothing of its own.
std::wstring SafeComponent(std::wstring_view component) {
    std::wstring safe;
    safe.reserve(component.size() + 1);
    for (wchar_t c : component)
        safe += SafeCharacter(c);
    // Trimming comes before the device check, so "CON. " is trimmed to "CON" and then checked as a
    // device name.
    while (!safe.empty() && (safe.back() == L'.' || safe.back() == L' '))
        safe.pop_back();
    // ".." and " . " both trim to "", so they name nothing and are dropped.
    if (IsDotsAndSpaces(safe)) return std::wstring();
    if (platform::IsDeviceName(safe)) safe.insert(safe.begin(), L'_');
    return safe;
}

} // namespace

// Splits on both separators. The loop runs while start <= size, so a trailing separator yields one
// last empty component, and empty components add nothing. Only the very first component may be
// dropped as a drive: "C:\..\x/y." gives "x\y", while "\C:\a" gives "C_\a" because its first
// component is the empty one before the separator. The folder flag comes from the input even when
// the result is empty, but then no trailing backslash is added.
std::wstring NeutralizeName(std::wstring_view name, bool* folder) {
    *folder = !name.empty() && (name.back() == L'/' || name.back() == L'\\');
    std::wstring result;
    result.reserve(name.size() + 1);
    bool first = true;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(L"/\\", start);
        if (end == std::wstring_view::npos) end = name.size();
        const std::wstring_view component = name.substr(start, end - start);
        const bool leadingDrive = first && IsDrive(component);
        first = false;
        const std::wstring safe = leadingDrive ? std::wstring() : SafeComponent(component);
        if (!safe.empty()) {
            if (!result.empty()) result += L'\\';
            result += safe;
        }
        start = end + 1;
    }
    if (*folder && !result.empty()) result += L'\\';
    return result;
}

// The host is the high byte of versionMadeBy: 0x031E gives 3, so without flag bit 11 the name is
// read as UTF-8 only where its bytes are valid UTF-8.
NameEncoding EncodingOf(uint16_t flags, uint16_t versionMadeBy) {
    if (flags & kFlagUtf8) return NameEncoding::Utf8;
    return (versionMadeBy >> 8) == kHostUnix ? NameEncoding::Utf8IfValid : NameEncoding::CodePage;
}

// An empty name counts as valid. MB_ERR_INVALID_CHARS makes the size query return 0 on any invalid
// sequence.
bool IsStrictUtf8(const char* bytes, size_t length) {
    // The platform's conversion refuses overlong forms, surrogates and code points beyond U+10FFFF.
    return length == 0 || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length),
                                              nullptr, 0) > 0;
}

Status DecodeName(const char* bytes, size_t length, uint32_t codePage, NameEncoding encoding,
                  std::wstring* name, bool* folder) {
    // The name ends at the first zero byte, even when the stored length is larger.
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] == 0) {
            length = i;
            break;
        }
    name->clear();
    *folder = false;
    if (length == 0) return kOk;
    const bool utf8 = encoding == NameEncoding::Utf8 ||
                      (encoding == NameEncoding::Utf8IfValid && IsStrictUtf8(bytes, length));
    const UINT cp = utf8 ? CP_UTF8 : SystemCodePage(codePage);
    // Two calls: the first only sizes the UTF-16 result and the second fills it. A count of 0
    // means the bytes do not convert in that code page.
    const int wide = MultiByteToWideChar(cp, 0, bytes, static_cast<int>(length), nullptr, 0);
    if (wide <= 0) return ZIP_E_STRUCTURE;
    std::wstring raw(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(cp, 0, bytes, static_cast<int>(length), raw.data(), wide);
    *name = NeutralizeName(raw, folder);
    if (name->size() > kMaxNameLength || NameDepth(*name) > kMaxDepth) return ZIP_E_STRUCTURE;
    return kOk;
}

// Accepts only names that NeutralizeName leaves unchanged, apart from a trailing separator. "a\b\"
// passes, while "a/b" (it becomes "a\b"), "C:\a", "x." and "\" get kErrBadName.
Status CheckNewName(std::wstring_view name) {
    if (name.empty()) return ZIP_E_EMPTY_NAME;
    bool folder = false;
    const std::wstring safe = NeutralizeName(name, &folder);
    std::wstring_view given = name;
    if (folder) given.remove_suffix(1);
    std::wstring_view expected = safe;
    if (folder && !expected.empty()) expected.remove_suffix(1);
    if (expected.empty() || given != expected) return kErrBadName;
    if (safe.size() > kMaxNameLength || NameDepth(safe) > kMaxDepth) return kErrNameTooLong;
    return kOk;
}

Status EncodeName(std::wstring_view name, uint32_t codePage, bool preferUtf8, std::string* bytes,
                  bool* utf8) {
    std::wstring slashed(name);
    for (wchar_t& c : slashed)
        if (c == L'\\') c = L'/';
    bytes->clear();
    *utf8 = false;
    if (slashed.empty()) return kOk;
    const int length = static_cast<int>(slashed.size());
    UINT cp = SystemCodePage(codePage);
    // The usedDefault query is made only for a code page other than UTF-8, because Win32 rejects
    // that pointer with CP_UTF8. With WC_NO_BEST_FIT_CHARS, a character mapped to a lookalike also
    // counts as missing.
    if (!preferUtf8 && cp != CP_UTF8) {
        // A character without a form in the code page would be stored as '?' and the entry would
        // come back under another name: such names go out as UTF-8 (flag bit 11) instead.
        BOOL usedDefault = FALSE;
        const int size = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, slashed.c_str(), length, nullptr, 0,
                                             nullptr, &usedDefault);
        if (size > 0 && !usedDefault) {
            bytes->resize(static_cast<size_t>(size));
            WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, slashed.c_str(), length, bytes->data(), size,
                                nullptr, nullptr);
            return kOk;
        }
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, slashed.c_str(), length, nullptr, 0, nullptr, nullptr);
    // 0xFFFF is the largest value the 16-bit name-length field of a ZIP header can hold.
    if (size <= 0 || size > 0xFFFF) return kErrBadName;
    bytes->resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, slashed.c_str(), length, bytes->data(), size, nullptr, nullptr);
    *utf8 = true;
    return kOk;
}

} // namespace zip
