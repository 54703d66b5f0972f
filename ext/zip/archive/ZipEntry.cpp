// Case folding for the table's order. Folding must be a fixed function of the character for the
// binary searches to hold, so it is taken from one table built once with the system's rules.
#include "archive/ZipEntry.h"

#include <windows.h>

namespace zip {
namespace {

struct FoldTable {
    wchar_t lower[65536];
    FoldTable() {
        for (int c = 0; c < 65536; ++c)
            lower[c] = static_cast<wchar_t>(c);
        // Surrogate halves have no case of their own and stay as they are.
        CharLowerBuffW(lower, 0xD800);
        CharLowerBuffW(lower + 0xE000, 0x2000);
    }
};

const wchar_t* Fold() {
    static const FoldTable* table = new FoldTable;
    return table->lower;
}

} // namespace

int CompareNames(std::wstring_view a, std::wstring_view b) {
    const wchar_t* fold = Fold();
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const wchar_t x = fold[static_cast<uint16_t>(a[i])], y = fold[static_cast<uint16_t>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool HasPrefix(std::wstring_view name, std::wstring_view prefix) {
    return name.size() >= prefix.size() && CompareNames(name.substr(0, prefix.size()), prefix) == 0;
}

int NameDepth(std::wstring_view name) {
    int depth = 0;
    for (size_t i = 0; i + 1 < name.size(); ++i)
        if (name[i] == L'\\') ++depth;
    return depth;
}

} // namespace zip
