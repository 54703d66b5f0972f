// The commands of vsh. Each returns the process exit code: 0, or 1 after printing the error.
#pragma once

#include "Confirmer.h"
#include "Host.h"

#include <string>
#include <vector>

namespace vsh {

struct Options {
    bool longForm = false;  // -l: attributes, size and date as the namespace writes them
    bool all = false;       // -a: hidden and system items too
    bool recursive = false; // -R
    bool porcelain = false; // -p: "D|F <tab> size <tab> full path", for programs
    std::wstring patterns;  // NUL-separated list of wildcard patterns
};

std::wstring Patterns(const std::vector<std::wstring>& list);

int List(Host& host, const std::wstring& path, const Options& options);
int Stat(Host& host, const std::wstring& path);
int Cat(Host& host, const std::wstring& path);
// Writes a host file (or standard input for "-") into a folder; an existing file is replaced when the
// confirmer agrees.
int Put(Host& host, const std::wstring& source, const std::wstring& folder, const std::wstring& name,
        Confirmer& confirmer);
int MakeFolder(Host& host, const std::wstring& path);

// Copies (CMD_COPY) or moves (CMD_MOVE) items into a folder through the shell's engine.
int Transfer(Host& host, uint32_t operation, const std::vector<std::wstring>& sources, const std::wstring& target);
// Deletes items: into the recycle bin, unless the confirmer deletes for good.
int Remove(Host& host, const std::vector<std::wstring>& paths);
// Copies each item beside itself under a new name.
int Duplicate(Host& host, const std::vector<std::wstring>& paths);
// Puts items of the recycle bin ("bin:\name") back where they were.
int Restore(Host& host, const std::vector<std::wstring>& paths);
int EmptyBin();
int Rename(Host& host, const std::wstring& path, const std::wstring& newName);

} // namespace vsh
