// UTF-8 output through the C runtime in binary mode, so that Python reads names unchanged.
#include "zipdrv/Console.h"

#include <stdio.h>
#include <windows.h>

namespace zipdrv {
namespace {

// Converts twice: the first call gets the UTF-8 length, the second fills a buffer of that size.
// Empty text skips conversion and writes only the newline. Each line ends in a single '\n' byte.
void Emit(FILE* stream, const std::wstring& text) {
    std::string utf8;
    if (!text.empty()) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                             0, nullptr, nullptr);
        utf8.resize(static_cast<size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                            nullptr, nullptr);
    }
    utf8 += '\n';
    fwrite(utf8.data(), 1, utf8.size(), stream);
}

} // namespace

// Listed library codes print by name; any other status prints as "win32:" followed by its decimal
// value.
std::wstring StatusName(zip::Status status) {
    switch (status) {
    case zip::ZIP_E_BAD_PASSWORD:
        return L"ZIP_E_BAD_PASSWORD";
    case zip::ZIP_E_SHORT_COPY:
        return L"ZIP_E_SHORT_COPY";
    case zip::ZIP_E_KIND_MISMATCH:
        return L"ZIP_E_KIND_MISMATCH";
    case zip::ZIP_E_ABORTED:
        return L"ZIP_E_ABORTED";
    case zip::ZIP_E_NO_MORE:
        return L"ZIP_E_NO_MORE";
    case zip::ZIP_E_NOT_SUPPORTED:
        return L"ZIP_E_NOT_SUPPORTED";
    case zip::ZIP_E_BAD_METHOD:
        return L"ZIP_E_BAD_METHOD";
    case zip::ZIP_E_UPDATE_FAILED:
        return L"ZIP_E_UPDATE_FAILED";
    case zip::ZIP_E_EMPTY_NAME:
        return L"ZIP_E_EMPTY_NAME";
    case zip::ZIP_E_BUSY:
        return L"ZIP_E_BUSY";
    case zip::ZIP_E_STRUCTURE:
        return L"ZIP_E_STRUCTURE";
    case zip::ZIP_E_TRUNCATED:
        return L"ZIP_E_TRUNCATED";
    default:
        return L"win32:" + std::to_wstring(status);
    }
}

// Passes through stdout's buffer, which wmain sets to 64 KiB full buffering. Lines appear when the
// buffer fills or is flushed.
void PrintLine(const std::wstring& text) {
    Emit(stdout, text);
}

void PrintError(const std::wstring& what, zip::Status status) {
    // The line reads "error: WHAT: N NAME", with the status in decimal followed by StatusName's
    // text.
    Emit(stderr, L"error: " + what + L": " + std::to_wstring(status) + L" " + StatusName(status));
}

} // namespace zipdrv
