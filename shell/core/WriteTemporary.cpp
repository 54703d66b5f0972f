// Temporary names of file-system writes.
#include "WriteTemporary.h"
#include "threads/Processes.h"

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

namespace shell {
namespace {

constexpr size_t kNameLength = 27;
constexpr wchar_t kUpperHex[] = L"0123456789ABCDEF";

// Different for each call and each process.
uint32_t NextRandom() {
    static volatile LONG counter = 0;
    const uint32_t mixed = (GetCurrentProcessId() * 2654435761u) ^ (GetTickCount() * 40503u) ^
                           static_cast<uint32_t>(InterlockedIncrement(&counter) * 0x9E3779B9u);
    return mixed ^ (mixed >> 16);
}

uint32_t HexAt(const wchar_t* text, size_t digits) {
    return static_cast<uint32_t>(wcstoul(std::wstring(text, digits).c_str(), nullptr, 16));
}

} // namespace

std::wstring NewWriteTemporaryName() {
    // Asked once: every question to the process table is a round trip to the wineserver.
    static const platform::ProcessIdentity self = [] {
        platform::ProcessIdentity identity;
        if (!platform::ThisProcess(&identity)) identity.pid = GetCurrentProcessId();
        return identity;
    }();
    wchar_t name[kNameLength + 1];
    swprintf(name, kNameLength + 1, L"~vw%08X%08X%04X.tmp", self.pid, platform::FoldStartTime(self.started),
             NextRandom() & 0xFFFF);
    return name;
}

std::wstring NewShortWriteTemporaryName() {
    wchar_t name[16];
    swprintf(name, 16, L"~vw%08X.tmp", NextRandom());
    return name;
}

bool ParseWriteTemporaryName(const wchar_t* name, uint32_t* pid, uint32_t* foldedStart) {
    // Exactly as written: upper-case digits only, so that no other file is taken for one.
    if (wcslen(name) != kNameLength || wcsncmp(name, L"~vw", 3) != 0 || wcsspn(name + 3, kUpperHex) != 20 ||
        wcscmp(name + 23, L".tmp") != 0)
        return false;
    *pid = HexAt(name + 3, 8);
    *foldedStart = HexAt(name + 11, 8);
    return true;
}

bool IsLeftoverWriteTemporary(const wchar_t* name) {
    uint32_t pid = 0, folded = 0;
    return ParseWriteTemporaryName(name, &pid, &folded) &&
           platform::StateOf(pid, folded) == platform::ProcessState::Ended;
}

} // namespace shell
