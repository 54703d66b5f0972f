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

// Runs the vsh commands over Host, which turns text paths into PIDL items and opens a ShellFolder
// for them. Each command resolves its path first, then prints item text through PrintLine or moves
// bytes through a ShellStream opened by the item's folder. Put feeds a host file or standard input
// through Source into WriteInto, and retries with confirmation when the target exists. Failures go
// through Fail, which prints the subject, the code and the host's error text and yields exit code
// 1.
constexpr uint32_t kShownFlags = kEnumFolders | kEnumFiles | kEnumRom | kEnumReadOnly;
constexpr uint32_t kAllFlags = kShownFlags | kEnumHidden | kEnumSystem;

// Always returns 1, so callers can return its result directly as the exit code.
int Fail(const Host& host, const Failure& failure) {
    PrintError(failure.subject, failure.code, host.ErrorText(failure.code));
    return 1;
}

// Chooses a kind from the standard icon; icons not listed here fall back to folder or file. icon
// starts at 0 in case GetIcon leaves it unset.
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
    // In the plain and long forms a folder name gets a trailing backslash, e.g. "docs\".
    const std::wstring name = Host::Text(item, kShowFileName) + (IsFolderItem(item) ? L"\\" : L"");
    if (options.porcelain) {
        // Porcelain prints size 0 for folders, so a 512-byte file gives "F", a tab, "512", a tab,
        // then its full path.
        PrintLine((IsFolderItem(item) ? L"D\t" : L"F\t") + std::to_wstring(IsFolderItem(item) ? 0 : ItemSize(item)) +
                  L"\t" + Host::Text(item, kShowFullPath));
    } else if (options.longForm) {
        // Columns are padded to 5, 7 and 16 characters; swprintf cuts the prefix at 127
        // characters.
        wchar_t line[128];
        swprintf(line, 128, L"%-5ls %7ls  %-16ls  ", Host::Text(item, kShowAttributes).c_str(),
                 Host::Text(item, kShowSize).c_str(), Host::Text(item, kShowDateTime).c_str());
        PrintLine(line + name);
    } else {
        PrintLine(name);
    }
}

// Lists a folder (and, with -R, everything below it); false when anything could not be listed.
bool ListFolder(Host& host, PIDL folder, const Options& options, bool header, Failure* failure) {
    std::vector<PIDL> items;
    const uint32_t flags = options.all ? kAllFlags : kShownFlags;
    if (!host.List(folder, flags, options.patterns, &items, failure)) return false;
    if (header) PrintLine(L"\n" + Host::Text(folder, kShowFullPath) + L":");
    for (PIDL item : items) PrintEntry(item, options);
    if (!options.recursive) return true;
    bool complete = true;
    for (PIDL item : items) {
        if (!IsFolderItem(item)) continue;
        Failure inner;
        // Nested headers are only printed in readable form, because porcelain lines already carry
        // full paths. A failing subfolder does not stop the walk; its siblings are still listed
        // and only the result turns false.
        if (!ListFolder(host, item, options, !options.porcelain, &inner)) {
            // A zero code means the deeper call already printed its own failures and was merely
            // incomplete, so nothing is printed twice.
            if (inner.code) PrintError(inner.subject, inner.code, host.ErrorText(inner.code));
            complete = false;
        }
    }
    return complete;
}

} // namespace

// Each pattern is followed by a NUL, so {"*.txt", "*.doc"} becomes "*.txt\0*.doc\0"; an empty list
// gives an empty string.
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
    // A path that is not folder-like prints as one entry, like listing a single file.
    if (!Host::IsFolderLike(item)) {
        PrintEntry(item, options);
        return 0;
    }
    if (ListFolder(host, item, options, false, &failure)) return 0;
    // A set code means the top folder itself could not be listed.
    return failure.code ? Fail(host, failure) : 1; // inner failures were printed where they happened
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
    // Folders get no size line.
    if (!IsFolderItem(item)) {
        swprintf(numbers, 128, L"Size:       %ls (%llu bytes)", Host::Text(item, kShowSize).c_str(),
                 static_cast<unsigned long long>(ItemSize(item)));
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
    // Folders and items without a parent cannot be read this way and are reported as access
    // denied.
    if (IsFolderItem(item) || !item->parent) {
        failure.code = ERROR_ACCESS_DENIED;
        return Fail(host, failure);
    }
    // The file is read through the folder that holds it (an archive file as bytes, not as a folder).
    const platform::Ref<ShellFolder> folder = host.OpenFolder(item->parent, &failure);
    if (!folder) return Fail(host, failure);
    ShellStream* stream = nullptr;
    CeFindData data;
    const uint32_t opened = folder->OpenRead(item, &data, &stream);
    if (opened) {
        failure.code = opened;
        return Fail(host, failure);
    }
    // Binary mode keeps the bytes unchanged on the way to standard output.
    _setmode(_fileno(stdout), _O_BINARY);
    // The folder's preferred buffer size is used when it reports one, otherwise a fixed fallback.
    std::vector<char> buffer(folder->GetBufferSize() ? folder->GetBufferSize() : 0x8000);
    uint32_t error = 0;
    // A zero-byte read ends the loop either at the end or on failure; the stream's last error
    // tells them apart afterwards.
    while (uint32_t got = stream->Read(buffer.data(), static_cast<uint32_t>(buffer.size()))) {
        if (fwrite(buffer.data(), 1, got, stdout) != got) {
            error = kErrWriteFault;
            break;
        }
    }
    // A write fault on standard output takes precedence over any read error of the stream.
    if (!error) error = stream->GetLastError();
    // The stream is closed even after a failure, so the folder always gets it back.
    folder->CloseStream(&stream, kCloseCommit);
    // Flushing surfaces late write failures of buffered output as exit code 1.
    if (fflush(stdout) != 0 && !error) error = kErrWriteFault;
    if (error) {
        failure.code = error;
        return Fail(host, failure);
    }
    return 0;
}

namespace {

// Reads a host file or standard input (which the caller keeps open) to the end.
class Source {
public:
    explicit Source(HANDLE handle) : m_handle(handle) {}
    // Bytes read into the buffer; 0 at the end. A failure sets `error`.
    DWORD Read(char* buffer, DWORD size, uint32_t* error) {
        DWORD read = 0;
        if (ReadFile(m_handle, buffer, size, &read, nullptr)) return read;
        const DWORD code = GetLastError();
        // A zero error code is replaced by kErrReadFault, so a failed read always leaves `error`
        // nonzero.
        if (code != ERROR_BROKEN_PIPE) *error = code ? code : kErrReadFault; // a closed pipe is the end
        return 0;
    }

private:
    HANDLE m_handle;
};

// Streams `source` into a new file `name` of the folder; nothing stays behind when it fails.
uint32_t WriteInto(ShellFolder* folder, PIDL folderItem, const std::wstring& name, Source& source,
                   const CeFindData& sourceData, bool confirmed) {
    // On the first, unconfirmed attempt the probe is all zeros, so Put can get kErrExists back and
    // retry with confirmation.
    CeFindData probe{};
    if (confirmed) probe.attributes = kAttrInRom; // replacing an existing file is confirmed
    ShellStream* stream = nullptr;
    uint32_t error = folder->OpenWrite(folderItem, name.c_str(), &probe, &stream);
    if (error) return error;
    std::vector<char> buffer(folder->GetBufferSize() ? folder->GetBufferSize() : 0x8000);
    while (!error) {
        const DWORD read = source.Read(buffer.data(), static_cast<DWORD>(buffer.size()), &error);
        // Stops on a read failure or at the end of the source.
        if (error || read == 0) break;
        // A short write becomes an error, using the stream's own code or kErrWriteFault when it
        // reports none.
        if (stream->Write(buffer.data(), read) != read) error = stream->GetLastError() ? stream->GetLastError() : kErrWriteFault;
    }
    // FinishWrite receives the source's attributes and times, and its result becomes the result of
    // the whole write.
    if (!error) return folder->FinishWrite(&stream, &sourceData);
    // An aborted write leaves no partial file and an existing target as it was.
    folder->CloseStream(&stream, kCloseAbort);
    return error;
}

} // namespace

int Put(Host& host, const std::wstring& source, const std::wstring& target, const std::wstring& givenName,
        Confirmer& confirmer) {
    Failure failure;
    PIDL folderItem = host.Resolve(target, &failure);
    if (!folderItem) return Fail(host, failure);
    // "-" stands for standard input, which has no file name of its own.
    const bool fromInput = source == L"-";
    const std::wstring hostSource = HostPath(source);
    std::wstring name = givenName;
    // Without a given name, the part after the last slash or backslash is used: "C:\tmp\a.txt"
    // gives "a.txt". Standard input without a name ends in kErrInvalidName.
    if (name.empty() && !fromInput) {
        const size_t slash = hostSource.find_last_of(L"\\/");
        name = hostSource.substr(slash == std::wstring::npos ? 0 : slash + 1);
    }
    // The subject is set before the name check, so errors show the intended target.
    failure.subject = target + L"\\" + name;
    if (name.empty()) {
        failure.code = kErrInvalidName;
        return Fail(host, failure);
    }

    CeFindData data{};
    platform::UniqueFile file;
    if (!fromInput) {
        WIN32_FILE_ATTRIBUTE_DATA attributes;
        // A failure either to open the file or to read its attributes is reported with the source
        // path as subject.
        file.Reset(CreateFileW(hostSource.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file || !GetFileAttributesExW(hostSource.c_str(), GetFileExInfoStandard, &attributes)) {
            failure.code = GetLastError();
            failure.subject = source;
            return Fail(host, failure);
        }
        data.attributes = attributes.dwFileAttributes;
        data.creationTime = attributes.ftCreationTime;
        data.lastAccessTime = attributes.ftLastAccessTime;
        data.lastWriteTime = attributes.ftLastWriteTime;
        data.sizeHigh = attributes.nFileSizeHigh;
        data.sizeLow = attributes.nFileSizeLow;
    } else {
        // Standard input is stamped with the archive attribute and the current time for all three
        // times; its size stays zero.
        data.attributes = FILE_ATTRIBUTE_ARCHIVE;
        GetSystemTimeAsFileTime(&data.lastWriteTime);
        data.creationTime = data.lastAccessTime = data.lastWriteTime;
    }
    // At most MAX_PATH - 1 characters are copied into the zero-filled record.
    wcsncpy(data.name, name.c_str(), MAX_PATH - 1);
    Source reader(fromInput ? GetStdHandle(STD_INPUT_HANDLE) : file.Get());

    const platform::Ref<ShellFolder> folder = host.OpenFolder(folderItem, &failure);
    if (!folder) return Fail(host, failure);
    // The first attempt is unconfirmed and does not replace an existing file.
    uint32_t error = WriteInto(folder.Get(), folderItem, name, reader, data, false);
    if (error == kErrExists) {
        // The namespace keeps the old file until the new one is complete, so a confirmed write
        // replaces it in one step.
        const std::wstring subject = DevicePath(target) + L"\\" + name;
        ConfirmRequest question{};
        question.size = sizeof(question);
        question.request = CF_OVERWRITE;
        question.subject = subject.c_str();
        // A null source tells the confirmer that the data comes from standard input.
        question.source = fromInput ? nullptr : source.c_str();
        // If the confirmer refuses, the error stays kErrExists and is reported below.
        if (confirmer.Answer(question)) error = WriteInto(folder.Get(), folderItem, name, reader, data, true);
    }
    if (error) {
        failure.code = error;
        return Fail(host, failure);
    }
    return 0;
}

int MakeFolder(Host& host, const std::wstring& path) {
    Failure failure;
    std::wstring name;
    // ResolveParent splits the path into the parent item and the last name, which is then created
    // inside it.
    PIDL parent = host.ResolveParent(path, &name, &failure);
    if (!parent) return Fail(host, failure);
    const platform::Ref<ShellFolder> folder = host.OpenFolder(parent, &failure);
    if (!folder) return Fail(host, failure);
    const uint32_t error = folder->CreateFolder(parent, name.c_str());
    failure.subject = path;
    // kErrExists is mapped to ERROR_ALREADY_EXISTS so the host can print its usual error text.
    if (error == kErrExists) failure.code = ERROR_ALREADY_EXISTS;
    else failure.code = error;
    return error ? Fail(host, failure) : 0;
}

} // namespace vsh
