// vsh: the command-line host. It uses the shell library through its exports only.
#include "vshell/Exports.h"

#include <stdio.h>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text) {
    if (!text || !*text) return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(length - 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out;
}

std::wstring Show(PIDL item, uint32_t kind) {
    wchar_t buffer[MAX_PATH * 2];
    item->handler->GetDisplayName(item, kind, buffer, MAX_PATH * 2);
    return buffer;
}

void FreeItem(PIDL item) {
    ShellAllocator* allocator = nullptr;
    VShellGetMalloc(&allocator);
    item->handler->Release();
    allocator->Free(item);
}

// Lists a folder of the device: the entries the device root holds, each made into a shell item.
int List(const std::wstring& folder, const std::wstring& hostRoot) {
    std::wstring hostFolder = hostRoot + (folder == L"\\" ? L"" : folder);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((hostFolder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "vsh: %s: no such folder\n", Utf8(folder.c_str()).c_str());
        return 1;
    }
    do {
        std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = (folder == L"\\" ? L"" : folder) + L"\\" + name;
        PIDL item = nullptr;
        if (VShellCreateFilePidl(path.c_str(), &item) != 0) continue;
        int32_t icon = 0;
        item->handler->GetIcon(item, 2, &icon);
        const char* what = icon == 4098 ? "card" : (item->attributes & 0x10) ? "folder" : "file";
        printf("%-28s %8s  %-4s  %-6s\n", Utf8(Show(item, 7).c_str()).c_str(), Utf8(Show(item, 3).c_str()).c_str(),
               Utf8(Show(item, 5).c_str()).c_str(), what);
        FreeItem(item);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == L"--root") {
        SetEnvironmentVariableW(L"VSHELL_DEVICE_ROOT", args[1].c_str());
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] != L"ls") {
        fprintf(stderr, "usage: vsh [--root FOLDER] ls [PATH]\n");
        return 2;
    }
    wchar_t root[MAX_PATH];
    if (!GetEnvironmentVariableW(L"VSHELL_DEVICE_ROOT", root, MAX_PATH)) {
        fprintf(stderr, "vsh: give the device root with --root\n");
        return 2;
    }
    return List(args.size() > 1 ? args[1] : L"\\", root);
}
