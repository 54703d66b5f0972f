// Proof of staleness through the process table, and the once-per-folder sweep.
#include "archive/LeftoverSweep.h"
#include "archive/DriverStream.h"

#include <memory>
#include <mutex>
#include <set>
#include <vector>
#include <windows.h>

namespace zip {
namespace {

struct CloseProcess {
    void operator()(HANDLE process) const { CloseHandle(process); }
};
typedef std::unique_ptr<void, CloseProcess> ProcessHandle;

// Archives of one process may be updated on several threads.
std::mutex g_sweptLock;

std::set<std::wstring>& SweptFolders() {
    static std::set<std::wstring> folders;
    return folders;
}

bool ClaimFolder(const std::wstring& folder) {
    std::lock_guard<std::mutex> lock(g_sweptLock);
    return SweptFolders().insert(folder).second;
}

struct Candidate {
    std::wstring name;
    TemporaryName parsed;
};

// Files of the folder named as temporary files; nothing is deleted while the driver enumerates.
std::vector<Candidate> CandidatesIn(FileDriver& parent, const std::wstring& folder) {
    std::vector<Candidate> found;
    FindHandle* opened = nullptr;
    if (parent.FindFirst(folder.c_str(), 0, &opened) != kOk) return found;
    DriverFind find(opened, CloseFind{&parent});
    wchar_t name[MAX_PATH];
    EntryInfo info;
    while (parent.FindNext(find.get(), name, MAX_PATH, &info) == kOk) {
        if ((info.mask & kInfoAttributes) && (info.attributes & kEntryAttrFolder)) continue;
        TemporaryName parsed;
        if (ParseTemporaryName(name, &parsed)) found.push_back({name, parsed});
    }
    return found;
}

} // namespace

ProcessState StateOf(const ProcessIdentity& process) {
    ProcessHandle handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process.pid));
    // 87 is the answer for a pid no process has; any other refusal means there is one.
    if (!handle)
        return GetLastError() == ERROR_INVALID_PARAMETER ? ProcessState::Ended : ProcessState::Unknown;
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(handle.get(), &created, &exited, &kernel, &user)) return ProcessState::Unknown;
    if (((uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime) != process.started)
        return ProcessState::Ended;
    // An ended process stays open as long as someone holds a handle to it. A process that
    // returned STILL_ACTIVE as its exit code is taken to run: that errs on the side of keeping.
    DWORD code = 0;
    if (!GetExitCodeProcess(handle.get(), &code)) return ProcessState::Unknown;
    return code == STILL_ACTIVE ? ProcessState::Running : ProcessState::Ended;
}

void RemoveLeftoverTemporaryFiles(FileDriver& parent, const std::wstring& folder) noexcept {
    try {
        if (!ClaimFolder(folder)) return;
        for (const Candidate& candidate : CandidatesIn(parent, folder)) {
            // A live update holds its file open, but not between closing it and replacing the
            // archive with it: the process table decides, not whether the file can be deleted.
            if (StateOf(candidate.parsed.owner) == ProcessState::Ended)
                parent.Delete((folder + candidate.name).c_str());
        }
    } catch (...) {
        // Only an allocation can fail here; the leftovers wait for a later process.
    }
}

void ForgetLeftoverSweeps() {
    std::lock_guard<std::mutex> lock(g_sweptLock);
    SweptFolders().clear();
}

} // namespace zip
