// The once-per-folder sweep of leftovers, proven stale through the process table.
#include "archive/LeftoverSweep.h"
#include "archive/DriverStream.h"

#include <memory>
#include <mutex>
#include <set>
#include <vector>
#include <windows.h>

namespace zip {
namespace {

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
