// Path helpers over the device's file calls.
#include "Paths.h"
#include "device/Device.h"

#include <string>

namespace common {
namespace {

bool IsWebPath(const wchar_t* path) {
    return path && (_wcsnicmp(path, L"http://", 7) == 0 || _wcsnicmp(path, L"https://", 8) == 0);
}

bool IsSeparator(wchar_t c, wchar_t separator) { return c == separator; }

bool CopyTree(const std::wstring& from, const std::wstring& to) {
    if (!platform::DevCreateFolder(to.c_str()) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    CeFindData data;
    const platform::UniqueDevFind find(platform::DevFindFirst((from + L"\\*").c_str(), &data));
    if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_NO_MORE_FILES;
    bool ok = true;
    do {
        const std::wstring source = from + L"\\" + data.name, target = to + L"\\" + data.name;
        ok = (data.attributes & kAttrDirectory) ? CopyTree(source, target)
                                                : platform::DevCopyFile(source.c_str(), target.c_str(), TRUE) != FALSE;
    } while (ok && platform::DevFindNext(find.Get(), &data));
    return ok;
}

bool RemoveTree(const std::wstring& path);

// Removes what a folder holds. The search has ended when this returns: an open search can keep the
// folder itself from being removed.
bool RemoveChildren(const std::wstring& path) {
    CeFindData data;
    const platform::UniqueDevFind find(platform::DevFindFirst((path + L"\\*").c_str(), &data));
    if (!find) return true;
    bool ok = true;
    do {
        const std::wstring child = path + L"\\" + data.name;
        if (data.attributes & kAttrReadOnly) platform::DevSetAttributes(child.c_str(), data.attributes & ~kAttrReadOnly);
        ok = ((data.attributes & kAttrDirectory) ? RemoveTree(child) : platform::DevDeleteFile(child.c_str()) != FALSE) && ok;
    } while (platform::DevFindNext(find.Get(), &data));
    return ok;
}

bool RemoveTree(const std::wstring& path) {
    const bool ok = RemoveChildren(path);
    return platform::DevRemoveFolder(path.c_str()) && ok;
}

// A name for the replacement beside the target, so that the final step is a rename on one volume.
std::wstring SiblingTemporary(const std::wstring& target) {
    wchar_t suffix[32];
    wsprintfW(suffix, L".~%lx%lx.tmp", GetCurrentProcessId(), GetTickCount());
    return target + suffix;
}

} // namespace

const wchar_t* FileNameOf(const wchar_t* path) {
    if (!path) return nullptr;
    const wchar_t separator = IsWebPath(path) ? L'/' : L'\\';
    const wchar_t* last = wcsrchr(path, separator);
    return last ? last + 1 : nullptr;
}

bool JoinPath(wchar_t* buffer, size_t size, const wchar_t* folder, const wchar_t* name) {
    if (!buffer || size == 0) return false;
    buffer[0] = 0;
    if (!folder) folder = L"";
    if (!name) name = L"";
    const wchar_t separator = IsWebPath(folder) ? L'/' : L'\\';
    const size_t folderLength = wcslen(folder);
    const bool folderHas = folderLength && IsSeparator(folder[folderLength - 1], separator);
    const bool nameHas = IsSeparator(name[0], separator);
    std::wstring joined(folder);
    if (folderHas && nameHas)
        joined += name + 1;
    else if (folderHas || nameHas)
        joined += name;
    else
        (joined += separator) += name;
    if (joined.size() >= size) return false;
    wcscpy(buffer, joined.c_str());
    return true;
}

bool ReplaceFileName(wchar_t* out, const wchar_t* path, const wchar_t* name) {
    if (!out) return false;
    out[0] = 0;
    if (!name) return false;
    std::wstring result;
    if (name[0] == L'\\') {
        result = name;
    } else {
        std::wstring base = path ? path : L"";
        const size_t slash = base.find_last_of(L'\\');
        base.resize(slash == std::wstring::npos ? 0 : slash + 1);
        result = base + name;
    }
    if (result.size() >= MAX_PATH) return false;
    wcscpy(out, result.c_str());
    return true;
}

DWORD GetFileSize32(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !platform::DevGetAttributesEx(path, &data) || data.nFileSizeHigh) return 0xFFFFFFFF;
    return data.nFileSizeLow;
}

bool HasSubfolders(const wchar_t* path) {
    if (!path) return false;
    std::wstring search(path);
    if (search.empty() || search.back() != L'\\') search += L'\\';
    search += L'*';
    CeFindData data;
    const platform::UniqueDevFind find(platform::DevFindFirst(search.c_str(), &data));
    if (!find) return false;
    bool found = false;
    do {
        found = (data.attributes & kAttrDirectory) != 0;
    } while (!found && platform::DevFindNext(find.Get(), &data));
    return found;
}

bool MoveOrRename(const wchar_t* from, const wchar_t* to) {
    if (!from || !to) return false;
    const DWORD sourceAttributes = platform::DevGetAttributes(from);
    if (sourceAttributes == INVALID_FILE_ATTRIBUTES) return false;
    const bool sameItem = _wcsicmp(from, to) == 0;
    // A folder cannot go inside itself: copying it there would never end.
    const size_t fromLength = wcslen(from);
    if (!sameItem && (sourceAttributes & kAttrDirectory) && _wcsnicmp(from, to, fromLength) == 0 &&
        (to[fromLength] == L'\\' || (fromLength && from[fromLength - 1] == L'\\'))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const DWORD targetAttributes = platform::DevGetAttributes(to);
    const bool replaceFile = !sameItem && targetAttributes != INVALID_FILE_ATTRIBUTES &&
                             !(targetAttributes & kAttrDirectory) && !(sourceAttributes & kAttrDirectory);
    // A rename replaces an existing file atomically; the old file stays when it fails.
    if (platform::DevMoveFileEx(from, to, replaceFile ? MOVEFILE_REPLACE_EXISTING : 0)) return true;
    // Only a move between volumes is done by copying; any other failure is the answer.
    if (GetLastError() != ERROR_NOT_SAME_DEVICE) return false;
    if (sameItem || (targetAttributes != INVALID_FILE_ATTRIBUTES && !replaceFile)) return false;

    if (sourceAttributes & kAttrDirectory) {
        // Copy the whole tree first; the source goes only when every file arrived.
        if (!CopyTree(from, to)) {
            RemoveTree(to);
            return false;
        }
        return RemoveTree(from);
    }
    const std::wstring temporary = replaceFile ? SiblingTemporary(to) : std::wstring(to);
    if (!platform::DevCopyFile(from, temporary.c_str(), TRUE)) {
        if (replaceFile) platform::DevDeleteFile(temporary.c_str());
        return false;
    }
    if (replaceFile && !platform::DevMoveFileEx(temporary.c_str(), to, MOVEFILE_REPLACE_EXISTING)) {
        platform::DevDeleteFile(temporary.c_str());
        return false;
    }
    // The copy is complete; a source that cannot be removed makes the move a failure all the same.
    return platform::DevDeleteFile(from) != FALSE;
}

} // namespace common
