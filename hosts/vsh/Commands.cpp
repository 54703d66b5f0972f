// The commands of vsh: ls, stat, cat, put, mkdir.
#include "Commands.h"
#include "Console.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace vsh {
namespace {

constexpr uint32_t kShownFlags = kEnumFolders | kEnumFiles | kEnumRom | kEnumReadOnly;
constexpr uint32_t kAllFlags = kShownFlags | kEnumHidden | kEnumSystem;

int Fail(const Host& host, const Failure& failure) {
    PrintError(failure.subject, failure.code, host.ErrorText(failure.code));
    return 1;
}

uint32_t SizeOf(PIDL item) {
    const auto* size = reinterpret_cast<const uint32_t*>(item->handler->GetDisplayName(item, kShowSizePointer, nullptr, 0));
    return size ? *size : 0;
}

std::wstring Describe(PIDL item) {
    int32_t icon = 0;
    item->handler->GetIcon(item, kIconStandard, &icon);
    switch (icon) {
    case kIconDeviceRoot: return L"device";
    case kIconStorageCard: return L"storage card";
    case kIconArchive: return L"archive";
    case kIconRecycleBin: return L"recycle bin";
    case kIconNetworkFolder:
    case kIconNetworkRoot: return L"network";
    case kIconNetworkEntry: return L"network drive";
    }
    return IsFolderItem(item) ? L"folder" : L"file";
}

void PrintEntry(PIDL item, const Options& options) {
    const std::wstring name = Host::Text(item, kShowFileName) + (IsFolderItem(item) ? L"\\" : L"");
    if (options.porcelain) {
        PrintLine((IsFolderItem(item) ? L"D\t" : L"F\t") + std::to_wstring(IsFolderItem(item) ? 0 : SizeOf(item)) +
                  L"\t" + Host::Text(item, kShowFullPath));
    } else if (options.longForm) {
        wchar_t line[128];
        swprintf(line, 128, L"%-5ls %7ls  %-16ls  ", Host::Text(item, kShowAttributes).c_str(),
                 Host::Text(item, kShowSize).c_str(), Host::Text(item, kShowDateTime).c_str());
        PrintLine(line + name);
    } else {
        PrintLine(name);
    }
}

bool ListFolder(Host& host, PIDL folder, const Options& options, bool header, Failure* failure) {
    std::vector<PIDL> items;
    const uint32_t flags = options.all ? kAllFlags : kShownFlags;
    if (!host.List(folder, flags, options.patterns, &items, failure)) return false;
    if (header) PrintLine(L"\n" + Host::Text(folder, kShowFullPath) + L":");
    for (PIDL item : items) PrintEntry(item, options);
    if (!options.recursive) return true;
    for (PIDL item : items) {
        if (!IsFolderItem(item)) continue;
        Failure inner;
        if (!ListFolder(host, item, options, !options.porcelain, &inner))
            PrintError(inner.subject, inner.code, host.ErrorText(inner.code));
    }
    return true;
}

} // namespace

std::wstring Patterns(const std::vector<std::wstring>& list) {
    std::wstring patterns;
    for (const auto& pattern : list) {
        patterns += pattern;
        patterns.push_back(L'\0');
    }
    return patterns;
}

int List(Host& host, const std::wstring& path, const Options& options) {
    Failure failure;
    PIDL item = host.Resolve(path, &failure);
    if (!item) return Fail(host, failure);
    if (!Host::IsFolderLike(item)) {
        PrintEntry(item, options);
        return 0;
    }
    return ListFolder(host, item, options, false, &failure) ? 0 : Fail(host, failure);
}

int Stat(Host& host, const std::wstring& path) {
    Failure failure;
    PIDL item = host.Resolve(path, &failure);
    if (!item) return Fail(host, failure);
    int32_t icon = 0;
    item->handler->GetIcon(item, kIconStandard, &icon);
    wchar_t numbers[128];
    PrintLine(L"Path:       " + Host::Text(item, kShowFullPath));
    PrintLine(L"Name:       " + Host::Text(item, kShowDisplayName));
    PrintLine(L"Type:       " + Describe(item));
    if (!IsFolderItem(item)) {
        swprintf(numbers, 128, L"Size:       %ls (%u bytes)", Host::Text(item, kShowSize).c_str(), SizeOf(item));
        PrintLine(numbers);
    }
    PrintLine(L"Modified:   " + Host::Text(item, kShowDateTime));
    swprintf(numbers, 128, L"Attributes: %ls (0x%08X)", Host::Text(item, kShowAttributes).c_str(), item->attributes);
    PrintLine(numbers);
    swprintf(numbers, 128, L"Kind:       0x%04X, icon %d", item->kind, icon);
    PrintLine(numbers);
    return 0;
}

int Cat(Host& host, const std::wstring& path) {
    Failure failure;
    PIDL item = host.Resolve(path, &failure);
    if (!item) return Fail(host, failure);
    if (IsFolderItem(item) || !item->parent) {
        failure.code = ERROR_ACCESS_DENIED;
        return Fail(host, failure);
    }
    // The file is read through the folder that holds it (an archive file as bytes, not as a folder).
    ShellFolder* folder = host.OpenFolder(item->parent, &failure);
    if (!folder) return Fail(host, failure);
    ShellStream* stream = nullptr;
    CeFindData data;
    const uint32_t opened = folder->OpenRead(item, &data, &stream);
    if (opened) {
        folder->Release();
        failure.code = opened;
        return Fail(host, failure);
    }
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<char> buffer(folder->GetBufferSize() ? folder->GetBufferSize() : 0x8000);
    uint32_t error = 0;
    while (uint32_t got = stream->Read(buffer.data(), static_cast<uint32_t>(buffer.size()))) {
        if (fwrite(buffer.data(), 1, got, stdout) != got) break;
    }
    error = stream->GetLastError();
    folder->CloseStream(&stream, kCloseCommit);
    folder->Release();
    fflush(stdout);
    if (error) {
        failure.code = error;
        return Fail(host, failure);
    }
    return 0;
}

int Put(Host& host, const std::wstring& source, const std::wstring& target, const std::wstring& givenName,
        bool overwrite) {
    Failure failure;
    PIDL folderItem = host.Resolve(target, &failure);
    if (!folderItem) return Fail(host, failure);
    const bool fromInput = source == L"-";
    const std::wstring hostSource = HostPath(source);
    std::wstring name = givenName;
    if (name.empty()) {
        const size_t slash = hostSource.find_last_of(L"\\/");
        name = fromInput ? L"" : hostSource.substr(slash == std::wstring::npos ? 0 : slash + 1);
    }
    failure.subject = target + L"\\" + name;
    if (name.empty()) {
        failure.code = kErrInvalidName;
        return Fail(host, failure);
    }

    CeFindData data{};
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!fromInput) {
        WIN32_FILE_ATTRIBUTE_DATA attributes;
        input = CreateFileW(hostSource.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (input == INVALID_HANDLE_VALUE || !GetFileAttributesExW(hostSource.c_str(), GetFileExInfoStandard, &attributes)) {
            failure.code = GetLastError();
            failure.subject = source;
            if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
            return Fail(host, failure);
        }
        data.attributes = attributes.dwFileAttributes;
        data.creationTime = attributes.ftCreationTime;
        data.lastAccessTime = attributes.ftLastAccessTime;
        data.lastWriteTime = attributes.ftLastWriteTime;
        data.sizeHigh = attributes.nFileSizeHigh;
        data.sizeLow = attributes.nFileSizeLow;
    } else {
        data.attributes = FILE_ATTRIBUTE_ARCHIVE;
        GetSystemTimeAsFileTime(&data.lastWriteTime);
        data.creationTime = data.lastAccessTime = data.lastWriteTime;
    }
    wcsncpy(data.name, name.c_str(), MAX_PATH - 1);

    ShellFolder* folder = host.OpenFolder(folderItem, &failure);
    if (!folder) {
        if (!fromInput) CloseHandle(input);
        return Fail(host, failure);
    }
    const CeFindData source_ = data;
    CeFindData probe{};
    if (overwrite) probe.attributes = kAttrInRom; // confirms replacing an existing file
    ShellStream* stream = nullptr;
    uint32_t error = folder->OpenWrite(folderItem, name.c_str(), &probe, &stream);
    if (!error) {
        std::vector<char> buffer(folder->GetBufferSize() ? folder->GetBufferSize() : 0x8000);
        DWORD read = 0;
        while (!error && ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read) {
            if (stream->Write(buffer.data(), read) != read) error = stream->GetLastError() ? stream->GetLastError() : kErrWriteFault;
        }
        if (error) {
            folder->CloseStream(&stream, kCloseAbort);
            folder->Delete(folderItem, name.c_str()); // no half file stays behind
        } else {
            error = folder->FinishWrite(&stream, &source_);
        }
    }
    folder->Release();
    if (!fromInput) CloseHandle(input);
    if (error) {
        failure.code = error;
        return Fail(host, failure);
    }
    return 0;
}

int MakeFolder(Host& host, const std::wstring& path) {
    Failure failure;
    std::wstring name;
    PIDL parent = host.ResolveParent(path, &name, &failure);
    if (!parent) return Fail(host, failure);
    ShellFolder* folder = host.OpenFolder(parent, &failure);
    if (!folder) return Fail(host, failure);
    const uint32_t error = folder->CreateFolder(parent, name.c_str());
    folder->Release();
    failure.subject = path;
    if (error == kErrExists) failure.code = ERROR_ALREADY_EXISTS;
    else failure.code = error;
    return error ? Fail(host, failure) : 0;
}

} // namespace vsh
