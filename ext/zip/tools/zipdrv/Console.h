// Output of the test driver: UTF-8 lines on stdout (names may be any text), errors on stderr.
#pragma once

#include "archive/ZipStatus.h"

#include <string>

namespace zipdrv {

void PrintLine(const std::wstring& text);
void PrintError(const std::wstring& what, zip::Status status);
std::wstring StatusName(zip::Status status);

} // namespace zipdrv
