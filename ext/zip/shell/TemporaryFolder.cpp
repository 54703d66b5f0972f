// Emptying the module's temporary folder.
#include "TemporaryFolder.h"
#include "device/Device.h"

#include <windows.h>

namespace zipshell {
namespace {

// Depth first; read-only files are made writable first. Links are not followed: a folder entry
// is removed, never entered, when it is a reparse point.
bool RemoveTree(const std::wstring& folder) {
    CeFindData data;
    HANDLE find = platform::DevFindFirst((folder + L"\\*").c_str(), &data);
    bool clean = true;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.name;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if ((data.attributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                clean &= RemoveTree(path);
                continue;
            }
            if (data.attributes & FILE_ATTRIBUTE_READONLY)
                platform::DevSetAttributes(path.c_str(), data.attributes & ~FILE_ATTRIBUTE_READONLY);
            clean &= (data.attributes & FILE_ATTRIBUTE_DIRECTORY) ? platform::DevRemoveFolder(path.c_str()) != FALSE
                                                                 : platform::DevDeleteFile(path.c_str()) != FALSE;
        } while (platform::DevFindNext(find, &data));
        platform::DevFindClose(find);
    }
    return (platform::DevRemoveFolder(folder.c_str()) != FALSE) && clean;
}

} // namespace

std::wstring TemporaryFolder() { return L"\\Temp\\$VZipTmp$"; }

bool RemoveTemporaryFolder() {
    const std::wstring folder = TemporaryFolder();
    if (!platform::DevFolderExists(folder.c_str())) return true;
    RemoveTree(folder);
    return !platform::DevPathExists(folder.c_str());
}

} // namespace zipshell
