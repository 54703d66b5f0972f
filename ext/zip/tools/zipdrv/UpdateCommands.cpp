// add, delete and rename, each as one update; --rollback discards it and --kill-at ends the process
// at a chosen point of the commit (crash tests): "write" before it, a percentage of its progress,
// "final" at its end, or a step of a commit in place (kCommitSteps).
#include "archive/DosTime.h"
#include "device/Device.h"
#include "zipdrv/Commands.h"
#include "zipdrv/Console.h"
#include "zipdrv/Owners.h"

#include <memory>
#include <stdlib.h>
#include <wctype.h>
#include <windows.h>

namespace zipdrv {
namespace {

// Size of each block AddFile reads from the host file and writes to the entry stream: 256 × 1024 =
// 262144 bytes.
constexpr uint32_t kChunk = 256 * 1024;

// Ends the process at once with exit code 99, with no destructors and no close of the archive, so
// the commit stops exactly where it stands. The sleep loop keeps the function from ever returning
// while the termination takes effect, as [[noreturn]] requires.
[[noreturn]] void Die() {
    TerminateProcess(GetCurrentProcess(), 99);
    for (;;)
        Sleep(1000);
}

// Progress callback of CommitUpdate. "final" matches only the report of -1. A killAt that starts
// with a digit is read by _wtoi as a threshold: "40" dies at the first report of 40 or more. The
// empty test guards at[0]. Every other case returns 1.
int Progress(int percent, void* data) {
    const auto* options = static_cast<const Options*>(data);
    const std::wstring& at = options->killAt;
    if (at == L"final" && percent == -1) Die();
    if (!at.empty() && iswdigit(at[0]) && percent >= _wtoi(at.c_str())) Die();
    return 1;
}

// The steps of a commit in place, by the names --kill-at takes for them.
const struct {
    // Compared whole with --kill-at, so "undo" alone matches no step.
    const wchar_t* name;
    zip::CommitStep step;
} kCommitSteps[] = {
    {L"undo-created", zip::CommitStep::UndoCreated},
    {L"undo-partial", zip::CommitStep::UndoPartlyWritten},
    {L"undo-written", zip::CommitStep::UndoWritten},
    {L"append-partial", zip::CommitStep::AppendPartlyDone},
    {L"tail-written", zip::CommitStep::TailWritten},
    {L"before-undo-delete", zip::CommitStep::BeforeUndoDelete},
    {L"undo-deleted", zip::CommitStep::UndoDeleted},
};

// Step hook of the commit. It dies only when the step just reached is the one whose name equals
// killAt, so names outside the table never stop the commit here.
void KillAtStep(zip::CommitStep step, void* data) {
    const auto* options = static_cast<const Options*>(data);
    for (const auto& named : kCommitSteps)
        if (named.step == step && options->killAt == named.name) Die();
}

// Ends the update that BeginUpdate opened. "write" dies before the commit starts. Both hooks are
// set first so they see the whole commit. The commit keeps the changes only when the earlier work
// succeeded and no --rollback was given, so a failed add is discarded. The earlier error wins over
// the commit's own status.
zip::Status Finish(zip::ZipArchive& archive, const Options& options, zip::Status status) {
    if (options.killAt == L"write") Die();
    archive.SetCommitStepHook(KillAtStep, const_cast<Options*>(&options));
    const zip::Status committed = archive.CommitUpdate(status == zip::kOk && !options.rollback, Progress,
                                                       const_cast<Options*>(&options));
    return status != zip::kOk ? status : committed;
}

zip::Status AddFile(zip::ZipArchive& archive, const Options& options, const std::wstring& source,
                    const std::wstring& name) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The host error code is returned as the status. Attributes, time and size come from this one
    // call, before the file is opened.
    if (!platform::DevGetAttributesEx(source.c_str(), &data)) return GetLastError();
    FileHandle file(platform::DevCreateFile(source.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
    if (!file.Valid()) return GetLastError();
    // One buffer for every file: a block this large is mapped and unmapped by the heap each time.
    static std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);
    zip::EntryInfo info;
    info.mask = zip::kInfoAttributes | zip::kInfoTime | zip::kInfoSizes;
    // Only the folder bit is cleared: the entry is a file, and the other host attribute bits pass
    // through.
    info.attributes = data.dwFileAttributes & ~FILE_ATTRIBUTE_DIRECTORY;
    info.dosTime = zip::DosTimeFromFileTime(data.ftLastWriteTime);
    // The two 32-bit halves make one size. For example, high 1 and low 16 give 4294967312.
    info.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    EntryStreamOwner stream(archive);
    // An empty password is passed as null, not as an empty string.
    zip::Status status =
        archive.Open(name.c_str(), zip::kOpenCreateNew | zip::kOpenWrite, &info,
                     options.password.empty() ? nullptr : options.password.c_str(), stream.Out());
    if (status != zip::kOk) return status;
    DWORD got = 0;
    // Stops at end of file (got 0), when ReadFile fails, or after the first short write.
    while (status == zip::kOk && ReadFile(file.Get(), buffer.get(), kChunk, &got, nullptr) && got > 0) {
        zip::Status error = zip::kOk;
        // A short write takes the stream's error code, or kErrReadFault when the stream reported
        // none.
        if (stream.Get()->Write(buffer.get(), got, &error) != got)
            status = error ? error : zip::kErrReadFault;
    }
    // Close runs on every path after a successful Open. Its status counts only when the writing
    // itself went well.
    const zip::Status closed = stream.Close();
    return status != zip::kOk ? status : closed;
}

// Names of a host folder's entries in the order the device search gives them. The result is empty
// when the folder cannot be searched.
std::vector<std::wstring> FolderContents(const std::wstring& folder) {
    std::vector<std::wstring> names;
    CeFindData found;
    DeviceFind find(folder + L"\\*", &found);
    if (!find.Valid()) return names;
    do
        names.push_back(found.name);
    while (find.Next(&found));
    return names;
}

// Makes a folder entry stamped with the current time, with no stream. An existing folder counts as
// success, so AddTree can ask for the same parents again and again.
zip::Status AddFolder(zip::ZipArchive& archive, const std::wstring& name) {
    zip::EntryInfo info;
    info.mask = zip::kInfoAttributes | zip::kInfoTime;
    info.attributes = zip::kEntryAttrFolder;
    info.dosTime = zip::CurrentDosTime();
    const zip::Status status = archive.Open(name.c_str(), zip::kOpenCreateNew, &info, nullptr, nullptr);
    return status == zip::kErrFileExists ? zip::kOk : status;
}

// Adds `relative` (a file or a folder with everything in it) below `root`.
zip::Status AddTree(zip::ZipArchive& archive, const Options& options, const std::wstring& root,
                    const std::wstring& relative) {
    // `relative` is both the host path below root and the entry name. For example, root C:\in and
    // relative a\b\c.txt read C:\in\a\b\c.txt into entry a\b\c.txt, after folders a and a\b are
    // made.
    const std::wstring source = root + L"\\" + relative;
    const DWORD attributes = platform::DevGetAttributes(source.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
    // The entry's folders come first: an entry can only be made in a folder that exists.
    for (size_t slash = relative.find(L'\\'); slash != std::wstring::npos;
         slash = relative.find(L'\\', slash + 1))
        ZIP_RETURN_IF_FAILED(AddFolder(archive, relative.substr(0, slash)));
    // A file's failure is printed here with its name and then passed up, which ends the caller's
    // loop.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const zip::Status status = AddFile(archive, options, source, relative);
        if (status != zip::kOk) PrintError(L"add " + relative, status);
        return status;
    }
    // The folder entry comes before its children. The first child that fails ends the whole walk.
    ZIP_RETURN_IF_FAILED(AddFolder(archive, relative));
    const std::vector<std::wstring> children = FolderContents(source);
    for (const std::wstring& child : children)
        ZIP_RETURN_IF_FAILED(AddTree(archive, options, root, relative + L"\\" + child));
    return zip::kOk;
}

} // namespace

// arguments[0] is the host root. The other arguments are names below it; with none, everything
// directly in the root is added. A missing root returns 2.
int AddCommand(zip::ZipArchive& archive, const Options& options) {
    if (options.arguments.empty()) return 2;
    const std::wstring root = options.arguments[0];
    std::vector<std::wstring> names(options.arguments.begin() + 1, options.arguments.end());
    if (names.empty()) names = FolderContents(root);
    // Compression and encryption settings are applied before BeginUpdate, so they hold for every
    // entry of this update.
    archive.SetCompressionLevel(options.level);
    archive.SetAesFlag(options.aesStrength > 0);
    if (options.aesStrength > 0) archive.SetAesStrength(options.aesStrength);
    zip::Status status = archive.BeginUpdate();
    // Here no update is open, so Finish is not called.
    if (status != zip::kOk) {
        PrintError(L"begin update", status);
        return 1;
    }
    // The first failure stops the adds. Finish then discards the whole update, because the status
    // it gets is not kOk.
    for (const std::wstring& name : names) {
        status = AddTree(archive, options, root, name);
        if (status != zip::kOk) break;
    }
    status = Finish(archive, options, status);
    if (status != zip::kOk) PrintError(L"add", status);
    return status == zip::kOk ? 0 : 1;
}

int DeleteCommand(zip::ZipArchive& archive, const Options& options) {
    if (options.arguments.empty()) return 2;
    zip::Status status = archive.BeginUpdate();
    // Stops at the first name that fails. A failed BeginUpdate skips every delete, but its status
    // still goes through Finish and is reported.
    for (size_t i = 0; status == zip::kOk && i < options.arguments.size(); ++i) {
        status = archive.Delete(options.arguments[i].c_str());
        if (status != zip::kOk) PrintError(L"delete " + options.arguments[i], status);
    }
    status = Finish(archive, options, status);
    if (status != zip::kOk) PrintError(L"delete", status);
    return status == zip::kOk ? 0 : 1;
}

int RenameCommand(zip::ZipArchive& archive, const Options& options) {
    if (options.arguments.size() != 2) return 2;
    zip::Status status = archive.BeginUpdate();
    // Exactly two arguments: the old entry name and the new one; any other count returns 2.
    if (status == zip::kOk)
        status = archive.Rename(options.arguments[0].c_str(), options.arguments[1].c_str(), 0);
    status = Finish(archive, options, status);
    if (status != zip::kOk) PrintError(L"rename", status);
    return status == zip::kOk ? 0 : 1;
}

} // namespace zipdrv
