// The commands of the test driver and the options they share.
#pragma once

#include "archive/ZipArchive.h"

#include <string>
#include <vector>

namespace zipdrv {

struct Options {
    int level = 5;
    std::wstring password;
    int aesStrength = 0; // 0: traditional cipher for new encrypted entries
    uint32_t codePage = 1;
    bool rollback = false; // discard the update instead of committing it
    std::wstring killAt;   // "write", "final" or a percentage: end the process there
    bool quiet = false;
    int threads = 0; // extract's workers; 0: one per processor
    std::wstring archivePath;
    std::vector<std::wstring> arguments; // after the archive path
};

// Each returns the process exit code: 0 success, 1 failure.
int ListCommand(zip::ZipArchive& archive, const Options& options);
int TestCommand(zip::ZipArchive& archive, const Options& options);
int ExtractCommand(zip::ZipArchive& archive, const Options& options);
int AddCommand(zip::ZipArchive& archive, const Options& options);
int DeleteCommand(zip::ZipArchive& archive, const Options& options);
int RenameCommand(zip::ZipArchive& archive, const Options& options);

} // namespace zipdrv
