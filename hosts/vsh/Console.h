// Output of vsh: UTF-8 lines on standard output, errors on standard error.
#pragma once

#include <stdint.h>
#include <string>

namespace vsh {

void PrintLine(const std::wstring& line);
// "vsh: <subject>: <text> (<code>)"
void PrintError(const std::wstring& subject, uint32_t code, const std::wstring& text);
void PrintUsage();

} // namespace vsh
