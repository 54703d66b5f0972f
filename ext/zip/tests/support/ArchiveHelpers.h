// Short ways to fill and read a ZipArchive in tests.
#pragma once

#include "archive/ZipArchive.h"

#include <string>
#include <vector>

namespace ziptest {

constexpr uint32_t kSomeDosTime = 0x5A210000; // 1 January 2025

// Creates a file entry with `data` (its folder must exist).
zip::Status AddEntry(zip::ZipArchive& archive, const std::wstring& name, const std::string& data,
                     const wchar_t* password = nullptr, uint32_t dosTime = kSomeDosTime);
zip::Status AddFolder(zip::ZipArchive& archive, const std::wstring& name);
// Reads an entry to its end; the status is that of closing the stream unless reading failed.
zip::Status ReadEntry(zip::ZipArchive& archive, const std::wstring& name, std::string* data,
                      const wchar_t* password = nullptr);
// Every entry's full name, depth first in table order, folders with a trailing backslash.
std::vector<std::wstring> ListAll(zip::ZipArchive& archive);
std::wstring Joined(const std::vector<std::wstring>& names);

// The paths (or names) among `paths` whose last component is exactly a temporary name of an
// update (TemporaryName.h): what an update left behind, unlike a user's file of a similar name.
std::vector<std::wstring> TemporaryFiles(const std::vector<std::wstring>& paths);

} // namespace ziptest
