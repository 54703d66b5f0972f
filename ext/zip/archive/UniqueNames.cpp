// Equal names are neighbours in the sorted table (runs of files or runs of folders, since only
// folder names end with a backslash); a file that meets a folder is found by a lookup. Every new
// name and every removal is worked out before the table changes, so a failure changes nothing.
#include "archive/UniqueNames.h"
#include "archive/NameCodec.h"

#include <algorithm>
#include <set>

namespace zip {
namespace {

struct NameLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const { return CompareNames(a, b) < 0; }
};

// "name (n).ext", the number going before the extension of the last component.
std::wstring Numbered(const std::wstring& name, unsigned number) {
    const size_t slash = name.rfind(L'\\');
    const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot <= start) dot = name.size();
    return name.substr(0, dot) + L" (" + std::to_wstring(number) + L")" + name.substr(dot);
}

} // namespace

Status MakeNamesUnique(EntryTable* table) {
    std::vector<const ZipEntry*> dropped;
    std::vector<std::pair<size_t, std::wstring>> renamed;
    std::set<std::wstring, NameLess> given;
    const size_t count = table->Size();
    for (size_t i = 0; i < count;) {
        size_t end = i + 1;
        while (end < count && CompareNames(table->At(end).name, table->At(i).name) == 0)
            ++end;
        if (table->At(i).IsFolder()) {
            for (size_t k = i + 1; k < end; ++k)
                dropped.push_back(&table->At(k));
            i = end;
            continue;
        }
        size_t found = 0;
        const bool folderHasIt = table->Find(table->At(i).name, Lookup::FolderOnly, &found) == kOk;
        unsigned number = 1;
        for (size_t k = folderHasIt ? i : i + 1; k < end; ++k) {
            std::wstring candidate;
            do {
                candidate = Numbered(table->At(k).name, ++number);
                if (candidate.size() > kMaxNameLength) return ZIP_E_STRUCTURE;
            } while (table->Find(candidate, Lookup::FileOrFolder, &found) == kOk || given.count(candidate));
            given.insert(candidate);
            renamed.emplace_back(k, std::move(candidate));
        }
        i = end;
    }
    if (dropped.empty() && renamed.empty()) return kOk;
    std::sort(dropped.begin(), dropped.end());
    for (auto& rename : renamed)
        table->At(rename.first).name = std::move(rename.second);
    table->RemoveWhere(
        [&](const ZipEntry& entry) { return std::binary_search(dropped.begin(), dropped.end(), &entry); });
    table->Sort();
    return kOk;
}

} // namespace zip
