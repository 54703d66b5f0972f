// The archive module's texts follow the LangID setting: its built-in English, or the Chinese
// language module Lang\VZipShell.0804.mui beside it.
#include "TestSupport.h"
#include "vshell/Folder.h"
#include "vshell/UiObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Loads the library as the shell would, reads its column titles and sort texts, and unloads it.
std::vector<std::wstring> TextsWithLanguage(const DWORD* language) {
    // The device and registry live only for this call, so each load reads the LangID written here;
    // with a null `language` nothing is written and the library finds no setting.
    testing_support::TempDevice device;
    testing_support::TestRegistry registry;
    if (language) registry.SetDword(L"Software\\Vendra\\Explorer", L"LangID", *language);
    std::vector<std::wstring> texts;
    // Checked before loading: a module still in memory would come back from LoadLibraryW with the
    // texts it picked before, and the setting above would have no effect.
    EXPECT_EQ(GetModuleHandleW(L"VZipShell.dll"), nullptr) << "the library must load afresh";
    HMODULE library = LoadLibraryW(L"VZipShell.dll");
    EXPECT_NE(library, nullptr);
    // A failed load returns an empty vector, so the test's comparison fails along with the check
    // above.
    if (!library) return texts;
    using GetZipFolder = ItemHandler* (*)();
    using Destroy = HRESULT (*)();
    // Through void*: the exports' own types are not FARPROC's.
    auto getFolder = reinterpret_cast<GetZipFolder>(
        reinterpret_cast<void*>(GetProcAddress(library, "VShellGetZipFolder")));
    auto destroy =
        reinterpret_cast<Destroy>(reinterpret_cast<void*>(GetProcAddress(library, "VShellDestroyModule")));
    // A missing export leaves `handler` null, so `columns` stays null, the check below fails and
    // the loop is skipped.
    ItemHandler* handler = getFolder ? getFolder() : nullptr;
    ColumnProvider* columns = nullptr;
    const GUID id = UiObjectId(kUiColumnProvider);
    if (handler) handler->GetUIObject(nullptr, 0, nullptr, &id, nullptr, reinterpret_cast<void**>(&columns));
    EXPECT_NE(columns, nullptr);
    // Three columns with a title and a sort text each give six strings in that order: title 0,
    // sort 0, title 1, and so on, as in {"Name", "Sort by Name", "Size", ...}.
    for (int i = 0; columns && i < 3; ++i) {
        wchar_t title[64] = L"";
        LVCOLUMNW column{};
        column.mask = kColumnText;
        column.pszText = title;
        column.cchTextMax = 64;
        EXPECT_EQ(columns->GetColumn(i, &column), 0);
        texts.push_back(title);
        wchar_t sort[33] = L"";
        EXPECT_EQ(columns->GetSortText(i, sort, 0), 0);
        texts.push_back(sort);
    }
    // The module is told to let go before FreeLibrary, so the next call's check finds it unloaded
    // and its next load picks its texts anew.
    if (destroy) destroy();
    FreeLibrary(library);
    return texts;
}

TEST(LanguageModule, ChineseComesFromTheModuleAndEnglishIsBuiltIn) {
    const std::vector<std::wstring> english = {L"Name",         L"Sort by Name", L"Size",
                                               L"Sort by Size", L"Date",         L"Sort by Date"};
    EXPECT_EQ(TextsWithLanguage(nullptr), english);
    const DWORD us = 0x0409, chinese = 0x0804, german = 0x0407;
    EXPECT_EQ(TextsWithLanguage(&us), english);
    EXPECT_EQ(
        TextsWithLanguage(&chinese),
        (std::vector<std::wstring>{L"名称", L"按名称排列", L"大小", L"按大小排列", L"日期", L"按日期排列"}));
    EXPECT_EQ(TextsWithLanguage(&german), english)
        << "a language without a module falls back to the built-in texts";
}

} // namespace
