// Help launcher.
#include "help/Help.h"
#include "device/Device.h"

#include <shellapi.h>

namespace platform {

bool ResolveHelp(const wchar_t* argument, std::wstring* hostFile, std::wstring* topic) {
    // The prefix is compared without regard to case; 5 is the length of "file:".
    if (!argument || _wcsnicmp(argument, L"file:", 5) != 0) return false;
    std::wstring file = argument + 5;
    std::wstring part;
    // The split is at the first '#'. For example, "file:\Help\a.htm#intro" gives the file
    // "\Help\a.htm" and the topic "intro", and any later '#' stays in the topic.
    const size_t hash = file.find(L'#');
    if (hash != std::wstring::npos) {
        part = file.substr(hash + 1);
        file.resize(hash);
    }
    std::wstring host;
    // The path must be non-empty, must map to the host, and must exist on the device. Only then
    // are the outputs written.
    if (file.empty() || !MapDevicePath(file.c_str(), &host) || !DevFileExists(file.c_str())) return false;
    if (hostFile) *hostFile = host;
    if (topic) *topic = part;
    return true;
}

bool RunHelp(const wchar_t* argument) {
    std::wstring file;
    if (!ResolveHelp(argument, &file, nullptr)) return false;
    // ShellExecuteW signals success with a value above 32; the topic is not passed to the program
    // it opens.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

} // namespace platform
