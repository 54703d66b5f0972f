// zipdrv: a command line over the archive container for tests and benchmarks (not for users).
//
//   zipdrv list    ARCHIVE [options]
//   zipdrv test    ARCHIVE [options]                read every entry, check sizes, CRCs and codes
//   zipdrv extract ARCHIVE DEST [options]
//   zipdrv add     ARCHIVE SOURCE [NAME...] [options]   files and folders below SOURCE (all of it
//                                                       when no name is given), in one update
//   zipdrv delete  ARCHIVE NAME... [options]
//   zipdrv rename  ARCHIVE PATH NEWNAME [options]
//   zipdrv hold    FILE [read]  open FILE with no sharing (or for reading, sharing reads only), say
//                               "held", keep it until standard input ends (another program's lock,
//                               for the fault tests of the hosts)
//
// Options: -l LEVEL (0 stores), -p PASSWORD, --aes STRENGTH (1-3; 0 traditional), --cp CODEPAGE
// (0 ANSI, 1 OEM, 65001 UTF-8), --rollback (discard the update), --kill-at write|final|PERCENT
// (end the process there, for crash tests), -q, -j THREADS (extract's workers; one per processor
// unless given). Paths are device paths or host paths with a drive.
#include "archive/PlainFileDriver.h"
#include "zipdrv/Commands.h"
#include "zipdrv/Console.h"

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

namespace {

int Usage() {
    zipdrv::PrintLine(L"usage: zipdrv list|test|extract|add|delete|rename ARCHIVE [arguments] [options]");
    return 2;
}

bool ParseOptions(int argc, wchar_t** argv, zipdrv::Options* options) {
    for (int i = 3; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == L"-l" && hasValue)
            options->level = _wtoi(argv[++i]);
        else if (arg == L"-p" && hasValue)
            options->password = argv[++i];
        else if (arg == L"--aes" && hasValue)
            options->aesStrength = _wtoi(argv[++i]);
        else if (arg == L"--cp" && hasValue)
            options->codePage = static_cast<uint32_t>(_wtoi(argv[++i]));
        else if (arg == L"--kill-at" && hasValue)
            options->killAt = argv[++i];
        else if (arg == L"--rollback")
            options->rollback = true;
        else if (arg == L"-q")
            options->quiet = true;
        else if (arg == L"-j" && hasValue)
            options->threads = _wtoi(argv[++i]);
        else if (!arg.empty() && arg[0] == L'-' && arg.size() > 1)
            return false;
        else
            options->arguments.push_back(arg);
    }
    return true;
}

int Hold(const std::wstring& path, bool reading) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | (reading ? 0 : GENERIC_WRITE),
                              reading ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        zipdrv::PrintError(L"cannot hold " + path, GetLastError());
        return 1;
    }
    zipdrv::PrintLine(L"held");
    fflush(stdout);
    char line[64];
    while (fgets(line, sizeof(line), stdin)) {
    }
    CloseHandle(file);
    return 0;
}

int Run(int argc, wchar_t** argv) {
    if (argc < 3) return Usage();
    const std::wstring command = argv[1];
    const std::wstring path = argv[2];
    if (command == L"hold") return Hold(path, argc > 3 && std::wstring(argv[3]) == L"read");
    zipdrv::Options options;
    if (!ParseOptions(argc, argv, &options)) return Usage();
    options.archivePath = path;

    zip::PlainFileDriver files;
    zip::ZipArchive archive(path.c_str(), &files);
    archive.SetCodePage(options.codePage);
    // An archive to add to may not exist yet: the first commit makes it.
    const zip::Status mounted = command == L"add" ? archive.MountOrCreate() : archive.Mount();
    if (mounted != zip::kOk) {
        zipdrv::PrintError(L"cannot open " + path, mounted);
        return 1;
    }
    int result = 2;
    if (command == L"list")
        result = zipdrv::ListCommand(archive, options);
    else if (command == L"test")
        result = zipdrv::TestCommand(archive, options);
    else if (command == L"extract")
        result = zipdrv::ExtractCommand(archive, options);
    else if (command == L"add")
        result = zipdrv::AddCommand(archive, options);
    else if (command == L"delete")
        result = zipdrv::DeleteCommand(archive, options);
    else if (command == L"rename")
        result = zipdrv::RenameCommand(archive, options);
    archive.Close();
    return result == 2 ? Usage() : result;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Listings are long: one write per block, not per line (each write is a system call under Wine).
    setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        zipdrv::PrintError(L"out of memory", zip::kErrNoMemory);
        return 1;
    }
}
