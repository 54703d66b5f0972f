// Temporary names of file-system writes.
#include "WriteTemporary.h"
#include "threads/Processes.h"

#include <stdio.h>
#include <wchar.h>
#include <windows.h>

namespace shell {
namespace {

constexpr size_t kNameLength = 27;

bool TakeHex(const wchar_t* text, int digits, uint32_t* value) {
    uint32_t result = 0;
    for (int i = 0; i < digits; ++i) {
        const wchar_t c = text[i];
        uint32_t digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else
            return false;
        result = (result << 4) | digit;
    }
    *value = result;
    return true;
}

} // namespace

std::wstring NewWriteTemporaryName() {
    static volatile LONG counter = 0;
    // Asked once: every question to the process table is a round trip to the wineserver.
    static const platform::ProcessIdentity self = [] {
        platform::ProcessIdentity identity;
        if (!platform::ThisProcess(&identity)) identity.pid = GetCurrentProcessId();
        return identity;
    }();
    const uint32_t mixed =
        (GetTickCount() * 40503u) ^ static_cast<uint32_t>(InterlockedIncrement(&counter) * 0x9E3779B9u);
    wchar_t name[kNameLength + 1];
    swprintf(name, kNameLength + 1, L"~vw%08X%08X%04X.tmp", self.pid, platform::FoldStartTime(self.started),
             (mixed ^ (mixed >> 16)) & 0xFFFF);
    return name;
}

std::wstring NewShortWriteTemporaryName() {
    static volatile LONG counter = 0;
    const uint32_t mixed = (GetCurrentProcessId() * 2654435761u) ^ (GetTickCount() * 40503u) ^
                           static_cast<uint32_t>(InterlockedIncrement(&counter) * 0x9E3779B9u);
    wchar_t name[16];
    swprintf(name, 16, L"~vw%08X.tmp", mixed);
    return name;
}

bool ParseWriteTemporaryName(const wchar_t* name, uint32_t* pid, uint32_t* foldedStart) {
    uint32_t random = 0;
    return wcslen(name) == kNameLength && wcsncmp(name, L"~vw", 3) == 0 && TakeHex(name + 3, 8, pid) &&
           TakeHex(name + 11, 8, foldedStart) && TakeHex(name + 19, 4, &random) &&
           wcscmp(name + 23, L".tmp") == 0;
}

bool IsLeftoverWriteTemporary(const wchar_t* name) {
    uint32_t pid = 0, folded = 0;
    return ParseWriteTemporaryName(name, &pid, &folded) &&
           platform::StateOf(pid, folded) == platform::ProcessState::Ended;
}

} // namespace shell
