// list, test and extract: a walk over the archive's folders with find first / find next.
#include "archive/DosTime.h"
#include "archive/NameCodec.h"
#include "device/Device.h"
#include "zipdrv/Commands.h"
#include "zipdrv/Console.h"
#include "zipdrv/Owners.h"

#include <functional>
#include <memory>
#include <stdio.h>
#include <windows.h>

namespace zipdrv {
namespace {

constexpr uint32_t kChunk = 256 * 1024;

typedef std::function<bool(const std::wstring& path, const zip::EntryInfo& info)> Visitor;

// Visits every entry below `folder`, folders before their contents.
zip::Status Walk(zip::ZipArchive& archive, const std::wstring& folder, const Visitor& visit) {
    zip::FindHandle* find = nullptr;
    zip::Status status = archive.FindFirst(folder.c_str(), 0, &find);
    if (status != zip::kOk) return status;
    std::wstring name(zip::kMaxNameLength + 1, L'\0');
    zip::EntryInfo info;
    std::vector<std::wstring> folders;
    while ((status = archive.FindNext(find, name.data(), static_cast<uint32_t>(name.size()), &info)) ==
           zip::kOk) {
        const std::wstring path = folder.empty() ? std::wstring(name.c_str()) : folder + L"\\" + name.c_str();
        if (!visit(path, info)) {
            archive.FindClose(find);
            return zip::ZIP_E_ABORTED;
        }
        if (info.attributes & zip::kEntryAttrFolder) folders.push_back(path);
    }
    archive.FindClose(find);
    if (status != zip::ZIP_E_NO_MORE) return status;
    for (const std::wstring& sub : folders)
        ZIP_RETURN_IF_FAILED(Walk(archive, sub, visit));
    return zip::kOk;
}

// Reads an entry to its end, handing each block to `sink`.
zip::Status ReadEntry(zip::ZipArchive& archive, const std::wstring& path, const Options& options,
                      const std::function<bool(const uint8_t*, uint32_t)>& sink) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);
    EntryStreamOwner stream(archive);
    zip::EntryInfo info;
    ZIP_RETURN_IF_FAILED(archive.Open(path.c_str(), zip::kOpenExisting | zip::kOpenRead, &info,
                                      options.password.c_str(), stream.Out()));
    zip::Status status = zip::kOk;
    for (;;) {
        const int32_t got = stream.Get()->Read(buffer.get(), kChunk);
        if (got <= 0) break;
        if (!sink(buffer.get(), static_cast<uint32_t>(got))) {
            status = zip::kErrReadFault;
            break;
        }
    }
    const zip::Status closed = stream.Close();
    return status != zip::kOk ? status : closed;
}

std::wstring Hex(uint32_t value) {
    wchar_t text[16];
    swprintf(text, 16, L"%08x", value);
    return text;
}

} // namespace

int ListCommand(zip::ZipArchive& archive, const Options&) {
    const zip::Status status = Walk(archive, L"", [](const std::wstring& path, const zip::EntryInfo& info) {
        const bool folder = (info.attributes & zip::kEntryAttrFolder) != 0;
        PrintLine(std::wstring(folder ? L"D" : L"F") + L"\t" + std::to_wstring(info.size) + L"\t" +
                  std::to_wstring(info.packedSize) + L"\t" + Hex(info.attributes) + L"\t" +
                  Hex(info.dosTime) + L"\t" + path);
        return true;
    });
    if (status != zip::kOk) PrintError(L"list", status);
    return status == zip::kOk ? 0 : 1;
}

int TestCommand(zip::ZipArchive& archive, const Options& options) {
    int failures = 0;
    const zip::Status status = Walk(archive, L"", [&](const std::wstring& path, const zip::EntryInfo& info) {
        if (info.attributes & zip::kEntryAttrFolder) return true;
        const zip::Status read =
            ReadEntry(archive, path, options, [](const uint8_t*, uint32_t) { return true; });
        if (read != zip::kOk) {
            PrintError(path, read);
            ++failures;
        } else if (!options.quiet) {
            PrintLine(L"ok\t" + path);
        }
        return true;
    });
    if (status != zip::kOk) PrintError(L"test", status);
    return status == zip::kOk && failures == 0 ? 0 : 1;
}

int ExtractCommand(zip::ZipArchive& archive, const Options& options) {
    if (options.arguments.size() != 1) return 2;
    const std::wstring destination = options.arguments[0];
    platform::DevCreateFolder(destination.c_str());
    int failures = 0;
    const zip::Status status = Walk(archive, L"", [&](const std::wstring& path, const zip::EntryInfo& info) {
        const std::wstring target = destination + L"\\" + path;
        if (info.attributes & zip::kEntryAttrFolder) {
            platform::DevCreateFolder(target.c_str());
            return true;
        }
        FileHandle file(
            platform::DevCreateFile(target.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
        if (!file.Valid()) {
            PrintError(L"cannot create " + target, GetLastError());
            ++failures;
            return true;
        }
        const zip::Status read =
            ReadEntry(archive, path, options, [&file](const uint8_t* data, uint32_t size) {
                DWORD written = 0;
                return WriteFile(file.Get(), data, size, &written, nullptr) && written == size;
            });
        FILETIME time;
        if (read == zip::kOk && zip::FileTimeFromDosTime(info.dosTime, &time))
            SetFileTime(file.Get(), nullptr, nullptr, &time);
        file.Reset();
        if (read != zip::kOk) {
            PrintError(path, read);
            platform::DevDeleteFile(target.c_str());
            ++failures;
        }
        return true;
    });
    if (status != zip::kOk) PrintError(L"extract", status);
    return status == zip::kOk && failures == 0 ? 0 : 1;
}

} // namespace zipdrv
