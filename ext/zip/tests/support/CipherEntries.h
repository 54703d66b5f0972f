// Hand-made encrypted entries with fixed salts and headers, so that password checks in tests
// come out the same on every run.
#pragma once

#include "support/ZipBuilder.h"

namespace ziptest {

// Traditional cipher, without data descriptor: the check byte is the CRC's high byte. `salt` is
// the first ten bytes of the cipher header.
RawEntry TraditionalEntry(const std::string& name, const std::string& content, const std::string& password,
                          bool deflate, const std::string& salt = "0123456789");
// WinZip AES of `strength` (1-3) with the vendor version 1 (CRC stored) or 2 (CRC 0).
RawEntry AesEntry(const std::string& name, const std::string& content, const std::string& password,
                  int strength, int vendor, bool deflate);

} // namespace ziptest
