// The commands that change things: copy, move, delete, duplicate, restore, empty the bin, rename.
// Everything but the rename runs through the shell's engine (VShellStreamOpp) with vsh's owner window,
// so the shell's questions come to vsh's Confirmer and its progress to the terminal.
#include "Commands.h"
#include "Console.h"
#include "device/Device.h"
#include "vshell/Operations.h"

namespace vsh {
namespace {

// Resolves every path; false (after printing the error) when one cannot be found.
bool ResolveAll(Host& host, const std::vector<std::wstring>& paths, std::vector<PIDL>* items) {
    for (const std::wstring& path : paths) {
        Failure failure;
        PIDL item = host.Resolve(path, &failure);
        if (!item) {
            PrintError(failure.subject, failure.code, host.ErrorText(failure.code));
            return false;
        }
        items->push_back(item);
    }
    return true;
}

int RunOperation(Host& host, uint32_t operation, std::vector<PIDL>& items, PIDL target,
                 const std::wstring& what) {
    StreamOppRequest request{};
    request.size = sizeof(request);
    request.operation = operation;
    request.owner = host.Owner();
    request.count = static_cast<uint32_t>(items.size());
    request.items = items.data();
    request.target = target;
    const uint32_t result = VShellStreamOpp(&request);
    if (result == 0) return 0;
    // Each failure was reported as it happened; the summary says how the whole went.
    PrintError(what, result, host.ErrorText(result));
    return 1;
}

} // namespace

int Transfer(Host& host, uint32_t operation, const std::vector<std::wstring>& sources,
             const std::wstring& target) {
    std::vector<PIDL> items;
    if (!ResolveAll(host, sources, &items)) return 1;
    Failure failure;
    PIDL folder = host.Resolve(target, &failure);
    if (!folder) {
        PrintError(failure.subject, failure.code, host.ErrorText(failure.code));
        return 1;
    }
    if (!Host::IsFolderLike(folder)) {
        PrintError(target, kErrNotAFolder, host.ErrorText(kErrNotAFolder));
        return 1;
    }
    return RunOperation(host, operation, items, folder, target);
}

int Remove(Host& host, const std::vector<std::wstring>& paths) {
    std::vector<PIDL> items;
    if (!ResolveAll(host, paths, &items)) return 1;
    return RunOperation(host, CMD_DELETE, items, nullptr, paths.front());
}

int Duplicate(Host& host, const std::vector<std::wstring>& paths) {
    for (const std::wstring& path : paths) {
        std::vector<PIDL> items;
        if (!ResolveAll(host, {path}, &items)) return 1;
        std::wstring name;
        Failure failure;
        PIDL parent = host.ResolveParent(path, &name, &failure);
        if (!parent) {
            PrintError(failure.subject, failure.code, host.ErrorText(failure.code));
            return 1;
        }
        if (const int code = RunOperation(host, CMD_DUPLICATE, items, parent, path)) return code;
    }
    return 0;
}

int Restore(Host& host, const std::vector<std::wstring>& paths) {
    std::vector<PIDL> items;
    if (!ResolveAll(host, paths, &items)) return 1;
    return RunOperation(host, CMD_RESTORE, items, nullptr, paths.front());
}

int EmptyBin() {
    return VShellEmptyRecycleBin() ? 0 : 1;
}

int Rename(Host& host, const std::wstring& path, const std::wstring& newName) {
    Failure failure;
    PIDL item = host.Resolve(path, &failure);
    if (!item) {
        PrintError(failure.subject, failure.code, host.ErrorText(failure.code));
        return 1;
    }
    // The shell renames through a namespace's context menu, which the device's namespace does not
    // offer yet: vsh renames device items with the device's own call.
    if ((item->kind & kKindTypeMask) != kKindFileSystem) {
        PrintError(path, kErrNotSupported, host.ErrorText(kErrNotSupported));
        return 1;
    }
    if (newName.empty() || newName.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos) {
        PrintError(newName, kErrInvalidName, host.ErrorText(kErrInvalidName));
        return 1;
    }
    const std::wstring from = Host::Text(item, kShowFullPath);
    const std::wstring to = from.substr(0, from.find_last_of(L'\\') + 1) + newName;
    if (!platform::DevMoveFile(from.c_str(), to.c_str())) {
        const uint32_t code = GetLastError();
        PrintError(path, code, host.ErrorText(code));
        return 1;
    }
    return 0;
}

} // namespace vsh
