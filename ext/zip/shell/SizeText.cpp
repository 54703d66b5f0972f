// Short size texts of the size column.
#include "SizeText.h"

namespace zipshell {

std::wstring SizeText(uint64_t bytes) {
    if (bytes < 1024) return std::to_wstring(bytes) + L"B";
    if (bytes < 10240000) return std::to_wstring(bytes / 1024) + L"K";
    return std::to_wstring(bytes / 1048576) + L"M";
}

} // namespace zipshell
