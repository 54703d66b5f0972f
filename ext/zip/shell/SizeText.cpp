// Short size texts of the size column.
#include "SizeText.h"

namespace zipshell {

std::wstring SizeText(uint64_t bytes) {
    const uint64_t kilobytes = bytes / 1024;
    return std::to_wstring(kilobytes ? kilobytes : 1) + L"K";
}

} // namespace zipshell
