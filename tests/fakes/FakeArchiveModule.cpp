// A stand-in for the archive module, built twice: with VShellGetZipFolder (its handler is a fake
// namespace of type 0x40) and without it. Tests read what the shell asked of it through
// FakeArchiveState.
#include "FakeNamespace.h"

#include <string.h>

struct FakeArchiveCalls {
    int dettachCalls;
    int dettachResult; // what VShellDettachDecmp answers
    int destroyCalls;
    wchar_t lastPath[MAX_PATH];
};

namespace {
FakeArchiveCalls g_calls = {0, 1, 0, {}};
} // namespace

extern "C" {

__declspec(dllexport) FakeArchiveCalls* FakeArchiveState() { return &g_calls; }

#ifndef FAKE_WITHOUT_FOLDER
__declspec(dllexport) ItemHandler* VShellGetZipFolder() {
    static fake::FakeNamespace* g_archives = nullptr;
    if (!g_archives) {
        g_archives = new fake::FakeNamespace(kKindArchive);
        g_archives->AddFile(L"\\inside.txt", "packed");
    }
    return g_archives;
}
#endif

__declspec(dllexport) int VShellDettachDecmp(const wchar_t* path) {
    ++g_calls.dettachCalls;
    wcsncpy(g_calls.lastPath, path ? path : L"", MAX_PATH - 1);
    return g_calls.dettachResult;
}

__declspec(dllexport) HRESULT VShellDestroyModule() {
    ++g_calls.destroyCalls;
    return 0;
}

} // extern "C"
