// Output of vsh: UTF-8 lines on standard output, errors on standard error.
#pragma once

#include <stdint.h>
#include <string>

namespace vsh {

void PrintLine(const std::wstring& line);
// "vsh: <subject>: <text> (<code>)"
void PrintError(const std::wstring& subject, uint32_t code, const std::wstring& text);
// A report of the shell's error box, on one line: "vsh: <text>".
void PrintReport(const std::wstring& text);
void PrintUsage();
// A status line on standard error, drawn over the last one; `end` finishes it with a line break.
void PrintStatus(const std::wstring& line, bool end);

} // namespace vsh
