// list, test and extract: a walk over the archive's folders with find first / find next.
#include "archive/DosTime.h"
#include "archive/PlainFileDriver.h"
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

// Reads an entry to its end through `buffer` (kChunk bytes), handing each block to `sink`.
zip::Status ReadEntry(zip::ZipArchive& archive, const std::wstring& path, const Options& options, uint8_t* buffer,
                      const std::function<bool(const uint8_t*, uint32_t)>& sink) {
    EntryStreamOwner stream(archive);
    zip::EntryInfo info;
    ZIP_RETURN_IF_FAILED(archive.Open(path.c_str(), zip::kOpenExisting | zip::kOpenRead, &info,
                                      options.password.c_str(), stream.Out()));
    zip::Status status = zip::kOk;
    for (;;) {
        const int32_t got = stream.Get()->Read(buffer, kChunk);
        if (got <= 0) break;
        if (!sink(buffer, static_cast<uint32_t>(got))) {
            status = zip::kErrReadFault;
            break;
        }
    }
    const zip::Status closed = stream.Close();
    return status != zip::kOk ? status : closed;
}

struct FileJob {
    std::wstring path;
    zip::EntryInfo info;
    // Until a worker says otherwise the file was not written.
    zip::Status result = zip::ZIP_E_ABORTED;
    DWORD createError = 0;
    bool created = false;
};

// The files of an extract, shared by its workers: each takes the next one not taken.
struct ExtractQueue {
    const Options* options;
    std::wstring destination;
    std::vector<FileJob> jobs;
    volatile LONG next = 0;
};

void ExtractFile(zip::ZipArchive& archive, const ExtractQueue& queue, FileJob& job, uint8_t* buffer) {
    const std::wstring target = queue.destination + L"\\" + job.path;
    FileHandle file(
        platform::DevCreateFile(target.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    if (!file.Valid()) {
        job.createError = GetLastError();
        return;
    }
    job.created = true;
    job.result = ReadEntry(archive, job.path, *queue.options, buffer, [&file](const uint8_t* data, uint32_t size) {
        DWORD written = 0;
        return WriteFile(file.Get(), data, size, &written, nullptr) && written == size;
    });
    FILETIME time;
    if (job.result == zip::kOk && zip::FileTimeFromDosTime(job.info.dosTime, &time))
        SetFileTime(file.Get(), nullptr, nullptr, &time);
    file.Reset();
    if (job.result != zip::kOk) platform::DevDeleteFile(target.c_str());
}

// Runs jobs until none is left; a job that runs out of memory fails alone (nothing leaves a worker).
void ExtractJobs(zip::ZipArchive& archive, ExtractQueue& queue) {
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunk]);
    if (!buffer) return; // the other workers take its share; what nobody took stays failed
    for (;;) {
        const size_t index = static_cast<size_t>(InterlockedIncrement(&queue.next) - 1);
        if (index >= queue.jobs.size()) break;
        FileJob& job = queue.jobs[index];
        try {
            ExtractFile(archive, queue, job, buffer.get());
        } catch (const std::bad_alloc&) {
            job.result = zip::kErrNoMemory;
            if (job.created) platform::DevDeleteFile((queue.destination + L"\\" + job.path).c_str());
        }
    }
}

// Every other worker reads through a mount of its own: an archive and its streams belong to one
// thread.
struct OtherWorker {
    ExtractQueue* queue;
    std::wstring archivePath;
};

DWORD WINAPI OtherWorkerMain(void* parameter) {
    auto* worker = static_cast<OtherWorker*>(parameter);
    try {
        zip::PlainFileDriver files;
        zip::ZipArchive archive(worker->archivePath.c_str(), &files);
        archive.SetCodePage(worker->queue->options->codePage);
        if (archive.Mount() != zip::kOk) return 1; // the others do its share
        ExtractJobs(archive, *worker->queue);
        archive.Close();
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

// As many workers as processors (at most four), or as the options ask; never more than files.
size_t WorkerCount(const Options& options, size_t files) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    size_t count = options.threads > 0 ? static_cast<size_t>(options.threads) : system.dwNumberOfProcessors;
    if (count > 4) count = 4;
    if (count > files) count = files;
    return count > 0 ? count : 1;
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
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);
    const zip::Status status = Walk(archive, L"", [&](const std::wstring& path, const zip::EntryInfo& info) {
        if (info.attributes & zip::kEntryAttrFolder) return true;
        const zip::Status read =
            ReadEntry(archive, path, options, buffer.get(), [](const uint8_t*, uint32_t) { return true; });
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
    ExtractQueue queue;
    queue.options = &options;
    queue.destination = options.arguments[0];
    platform::DevCreateFolder(queue.destination.c_str());
    // Folders first, in the walk's order (parents before children); the files then go to the
    // workers. Creating a file is a round of system calls that a second processor halves.
    const zip::Status status = Walk(archive, L"", [&](const std::wstring& path, const zip::EntryInfo& info) {
        if (info.attributes & zip::kEntryAttrFolder)
            platform::DevCreateFolder((queue.destination + L"\\" + path).c_str());
        else
            queue.jobs.push_back(FileJob{path, info});
        return true;
    });
    std::vector<HANDLE> helpers;
    OtherWorker other{&queue, options.archivePath};
    if (status == zip::kOk) {
        for (size_t i = 1; i < WorkerCount(options, queue.jobs.size()); ++i)
            if (HANDLE helper = CreateThread(nullptr, 0, OtherWorkerMain, &other, 0, nullptr))
                helpers.push_back(helper);
        ExtractJobs(archive, queue);
    }
    for (HANDLE helper : helpers) {
        WaitForSingleObject(helper, INFINITE);
        CloseHandle(helper);
    }
    int failures = 0;
    for (const FileJob& job : queue.jobs) {
        if (job.createError) {
            PrintError(L"cannot create " + queue.destination + L"\\" + job.path, job.createError);
            ++failures;
        } else if (job.result != zip::kOk) {
            PrintError(job.path, job.result);
            ++failures;
        }
    }
    if (status != zip::kOk) PrintError(L"extract", status);
    return status == zip::kOk && failures == 0 ? 0 : 1;
}

} // namespace zipdrv
