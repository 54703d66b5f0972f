// rrbdrv: a test-only command line over the recycle bin, for the independent reader of the index
// (rrb_reader.py), which checks byte for byte what these commands leave on disk. The device root is
// VSHELL_DEVICE_ROOT, as for every program of the suite.
//
//   rrbdrv recycle PERCENT PATH...   moves each file to its bin; prints each result code
//   rrbdrv open BIN [create]         opens the bin's index; prints how it went and the entries
//   rrbdrv remove BIN FIRST LAST     forgets entries FIRST..LAST
//   rrbdrv list BIN                  prints "size<TAB>original path" for each entry, oldest first
//   rrbdrv hold BIN MS               opens the bin's index, prints how it went and holds it until
//                                    standard input ends or MS milliseconds have passed
//
// Output is UTF-8. Exit code 0, 1 when a command failed, 2 for a usage error.
#include "recycle/RecycleBin.h"
#include "recycle/RecycleIndex.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <string>

namespace {

using shell::RecycleIndex;

void Print(const std::wstring& text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr,
                        nullptr);
    fwrite(utf8.data(), 1, utf8.size(), stdout);
    fputc('\n', stdout);
}

const wchar_t* HowText(RecycleIndex::Opened how) {
    switch (how) {
    case RecycleIndex::Opened::New:
        return L"new";
    case RecycleIndex::Opened::Existing:
        return L"existing";
    case RecycleIndex::Opened::Converted:
        return L"converted";
    case RecycleIndex::Opened::SetAside:
        return L"set-aside";
    case RecycleIndex::Opened::Missing:
        return L"missing";
    case RecycleIndex::Opened::Locked:
        return L"locked";
    case RecycleIndex::Opened::Failed:
        break;
    }
    return L"failed";
}

void List(const RecycleIndex& index) {
    std::wstring path;
    uint32_t size = 0;
    for (uint32_t i = 0; index.GetEntry(i, &path, &size); ++i)
        Print(std::to_wstring(size) + L"\t" + path);
}

int Usage() {
    fputs("usage: rrbdrv recycle PERCENT PATH... | open BIN [create] | remove BIN FIRST LAST | list BIN | "
          "hold BIN MS\n",
          stderr);
    return 2;
}

// Past the C runtime, whose stream locks would hold up the program's end while this waits.
DWORD WINAPI ReadToEnd(void*) {
    char buffer[64];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 3) return Usage();
    const std::wstring command = argv[1];
    if (command == L"recycle") {
        const uint32_t percentage = wcstoul(argv[2], nullptr, 10);
        int status = 0;
        for (int i = 3; i < argc; ++i) {
            const uint32_t result = shell::MoveToRecycleBin(argv[i], percentage);
            Print(std::to_wstring(result));
            if (result) status = 1;
        }
        return status;
    }
    if (command == L"open" && argc <= 4) {
        RecycleIndex index(argv[2], argc == 4 && std::wstring(argv[3]) == L"create");
        Print(HowText(index.How()));
        List(index);
        return index.IsValid() ? 0 : 1;
    }
    if (command == L"remove" && argc == 5) {
        RecycleIndex index(argv[2], false);
        return index.RemoveEntries(wcstoul(argv[3], nullptr, 10), wcstoul(argv[4], nullptr, 10)) ? 0 : 1;
    }
    if (command == L"hold" && argc == 4) {
        RecycleIndex index(argv[2], false);
        Print(HowText(index.How()));
        fflush(stdout);
        if (!index.IsValid()) return 1;
        const HANDLE reader = CreateThread(nullptr, 0, ReadToEnd, nullptr, 0, nullptr);
        if (!reader) return 1;
        WaitForSingleObject(reader, wcstoul(argv[3], nullptr, 10));
        CloseHandle(reader);
        return 0;
    }
    if (command == L"list" && argc == 3) {
        RecycleIndex index(argv[2], false);
        List(index);
        return index.IsValid() ? 0 : 1;
    }
    return Usage();
}
