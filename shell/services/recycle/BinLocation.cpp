// Bin folders and the names of the bin's own files.
#include "BinLocation.h"
#include "StorageCards.h"
#include "device/Device.h"
#include "device/FileNames.h"
#include "vshell/Types.h"

#include <windows.h>

namespace shell {

std::wstring BinFolderOf(const wchar_t* path) {
    // Null, no leading backslash, or two leading backslashes means no device path, so the result
    // is empty.
    if (!path || path[0] != L'\\' || path[1] == L'\\') return {};
    const std::wstring_view rest(path + 1);
    const size_t slash = rest.find(L'\\');
    // Only a first component with more path below it can be a card: "\a.txt" has no second
    // backslash and takes the root's bin.
    if (slash != std::wstring_view::npos && slash > 0) {
        const std::wstring first = L"\\" + std::wstring(rest.substr(0, slash));
        const DWORD attributes = platform::DevGetAttributes(first.c_str());
        // INVALID_FILE_ATTRIBUTES has every bit set and would pass both bit tests, so it is ruled
        // out first; "\Card\x" gets "\Card\~Recycled" only when "\Card" is a folder with the
        // temporary attribute.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            (attributes & FILE_ATTRIBUTE_TEMPORARY))
            return first + L"\\" + kBinFolderName;
    }
    return std::wstring(L"\\") + kBinFolderName;
}

std::vector<std::wstring> AllBinFolders() {
    // The root's bin is listed first whether or not it exists; callers test each folder.
    std::vector<std::wstring> bins{std::wstring(L"\\") + kBinFolderName};
    CeFindData card;
    const common::UniqueStorageCardFind cards(common::FirstStorageCard(&card));
    if (!cards) return bins;
    // A do-while, since FirstStorageCard already filled `card` with the first card.
    do {
        bins.push_back(std::wstring(L"\\") + card.name + L"\\" + kBinFolderName);
    } while (common::NextStorageCard(cards.Get(), &card));
    return bins;
}

std::wstring_view LastComponent(std::wstring_view path) {
    const size_t slash = path.rfind(L'\\');
    // "\a\b.txt" gives "b.txt"; a trailing backslash gives an empty view; a path without a
    // backslash comes back whole.
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    // Names of different lengths never reach the comparison, and two empty names are equal without
    // it; TRUE makes the ordinal comparison ignore case.
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

bool IsBinBookkeepingName(std::wstring_view name) {
    // The working copy is the index's name with "2".
    return SameName(name, kIndexFileName) || SameName(name, std::wstring(kIndexFileName) + L"2") ||
           SameName(name, kSetAsideFolderName);
}

bool UsableBinName(std::wstring_view name) {
    return platform::IsStorableName(name) && !IsBinBookkeepingName(name);
}

namespace {

// Where a name's extension starts (its end when it has none): a leading dot starts a name, not an
// extension.
size_t ExtensionStart(std::wstring_view name) {
    const size_t dot = name.rfind(L'.');
    // ".profile" is all base; "a.tar.gz" splits at its last dot.
    return dot == std::wstring_view::npos || dot == 0 ? name.size() : dot;
}

} // namespace

std::wstring NumberedName(std::wstring_view name, unsigned n) {
    const size_t dot = ExtensionStart(name);
    return std::wstring(name.substr(0, dot)) + L" (" + std::to_wstring(n) + L")" +
           std::wstring(name.substr(dot));
}

bool IsNameInBinOf(std::wstring_view stored, std::wstring_view name) {
    if (SameName(stored, name)) return true;
    // As NumberedName makes them: the part before the extension, " (n)" with n >= 2, the extension.
    const size_t dot = ExtensionStart(name);
    const std::wstring_view base = name.substr(0, dot), extension = name.substr(dot);
    // The shortest numbered form adds four units, " (2)", to base and extension.
    if (stored.size() < base.size() + extension.size() + 4) return false;
    if (!SameName(stored.substr(0, base.size()), base) ||
        !SameName(stored.substr(stored.size() - extension.size()), extension))
        return false;
    const std::wstring_view number =
        stored.substr(base.size(), stored.size() - base.size() - extension.size());
    // One to seven digits between " (" and ")" cannot overflow unsigned; a leading zero is refused
    // because NumberedName never writes one.
    if (number.size() < 4 || number.size() > 10 || number.substr(0, 2) != L" (" || number.back() != L')' ||
        number[2] == L'0')
        return false;
    unsigned value = 0;
    for (const wchar_t c : number.substr(2, number.size() - 3)) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    // "readme (12).txt" for "readme.txt" yields 12 and matches; " (1)" fails, as numbering starts
    // at 2.
    return value >= 2;
}

std::wstring NameKey(std::wstring_view name) {
    std::wstring key(name);
    // MoveIntoBin keeps these keys in a set, so case does not tell recorded names apart.
    if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

bool IsRestorablePath(std::wstring_view path) {
    if (path.size() < 2 || path.size() > static_cast<size_t>(kMaxPath) || path[0] != L'\\' ||
        path[1] == L'\\')
        return false;
    size_t start = 1;
    // "\a\b" checks "a", then "b", and stops at start 5; the condition also passes the empty
    // component after a trailing backslash to IsStorableName.
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring_view::npos) end = path.size();
        if (!platform::IsStorableName(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

} // namespace shell
