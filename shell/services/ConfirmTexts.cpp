// Texts of the confirmation dialogs.
#include "ConfirmTexts.h"

#include <stdio.h>
#include <string.h>

namespace shell {
namespace {

constexpr size_t kOverwriteKept = 50;
constexpr size_t kOverwriteTail = 25;
constexpr size_t kDeleteKept = 45;

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

} // namespace

std::wstring ShortenForOverwrite(const wchar_t* path) {
    if (!path) return {};
    std::wstring text(path);
    if (text.size() > kOverwriteKept) text.erase(0, text.size() - kOverwriteKept);
    if (text.size() <= kOverwriteTail) return text;
    const size_t tail = text.size() - kOverwriteTail;
    size_t from = tail;
    while (from < text.size() && !IsSeparator(text[from]))
        ++from;
    if (from == text.size()) from = tail; // no separator to start at: the characters themselves
    return L"..." + text.substr(from);
}

std::wstring ShortenForDelete(const wchar_t* path) {
    if (!path) return {};
    const std::wstring text(path);
    if (text.size() <= kDeleteKept) return text;
    // The first backslash from which at most 45 characters remain.
    size_t from = text.find(L'\\', text.size() - kDeleteKept);
    if (from == std::wstring::npos) from = text.size() - kDeleteKept;
    return L"..." + text.substr(from);
}

std::wstring KilobytesText(uint64_t bytes) {
    // Hundredths of kilobytes, rounded, in integers: nothing is lost or overflows for any 64-bit size.
    const uint64_t hundredths = (bytes / 1024) * 100 + ((bytes % 1024) * 100 + 512) / 1024;
    wchar_t text[32];
    swprintf(text, 32, L"%llu.%02llu", static_cast<unsigned long long>(hundredths / 100),
             static_cast<unsigned long long>(hundredths % 100));
    return text;
}

std::wstring FormatWithText(const wchar_t* format, const wchar_t* text) {
    std::wstring result;
    if (!format) return result;
    bool inserted = false;
    for (const wchar_t* at = format; *at; ++at) {
        if (at[0] == L'%' && at[1] == L'%') {
            result += L'%';
            ++at;
        } else if (at[0] == L'%' && at[1] == L's' && !inserted) {
            if (text) result += text;
            inserted = true;
            ++at;
        } else {
            result += *at;
        }
    }
    return result;
}

} // namespace shell
