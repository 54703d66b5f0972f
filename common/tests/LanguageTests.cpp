// Language modules and string lookup.
#include "CommonTestResources.h"
#include "Language.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Text() {
    wchar_t buffer[64];
    return common::LoadStr(IDS_TEST_TEXT, buffer, 64);
}

struct LanguageCase {
    DWORD langId;         // 0: no LangID value
    const wchar_t* path;  // module path below the program's folder
    LANGID builtIn;
    const wchar_t* expected;
};

class LanguageModules : public testing::TestWithParam<LanguageCase> {
protected:
    void TearDown() override { common::UnloadLanguageModule(); }
    testing_support::TestRegistry registry;
};

TEST_P(LanguageModules, FallBackFromTheLanguageToEnglishToTheBuiltInTexts) {
    const LanguageCase c = GetParam();
    if (c.langId) registry.SetDword(L"Software\\Vendra\\Tests", L"LangID", c.langId);
    common::LoadLanguageModule(GetModuleHandleW(nullptr), L"Tests", c.path, c.builtIn);
    EXPECT_EQ(Text(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LanguageModules,
    testing::Values(LanguageCase{0x0804, L"Lang\\Both", 0x0409, L"中文"},
                    LanguageCase{0x0804, L"Lang\\OnlyEnglish", 0x0409, L"built-in"},
                    LanguageCase{0x0804, L"Lang\\OnlyEnglish", 0x0804, L"built-in"},
                    LanguageCase{0x0804, L"Lang\\OnlyEnglish.dll", 0x0411, L"English only"},
                    LanguageCase{0x0804, L"Lang\\None", 0x0411, L"built-in"},
                    LanguageCase{0x0409, L"Lang\\Both", 0x0804, L"English"},
                    LanguageCase{0x0409, L"Lang\\Both", 0x0409, L"built-in"},
                    LanguageCase{0, L"Lang\\Both", 0x0804, L"built-in"},
                    LanguageCase{0x10804, L"Lang\\Both", 0x0409, L"中文"}));

TEST(Language, NoModuleIsLoadedWhenAskedNot) {
    testing_support::TestRegistry registry;
    registry.SetDword(L"Software\\Vendra\\Tests", L"LangID", 0x0804);
    common::LoadLanguageModule(GetModuleHandleW(nullptr), L"Tests", common::kNoLanguageModule, 0x0409);
    EXPECT_EQ(common::ResourceModule(), GetModuleHandleW(nullptr));
    EXPECT_EQ(common::LanguageId(), 0x0804);
    common::UnloadLanguageModule();
}

TEST(Language, ReloadingWithAnotherLanguageSwitchesTheTexts) {
    testing_support::TestRegistry registry;
    for (DWORD id : {0x0804u, 0x0409u, 0x0804u}) {
        registry.SetDword(L"Software\\Vendra\\Tests", L"LangID", id);
        common::LoadLanguageModule(GetModuleHandleW(nullptr), L"Tests", L"Lang\\Both", 0x0411);
        EXPECT_EQ(Text(), id == 0x0804 ? L"中文" : L"English");
    }
    common::UnloadLanguageModule();
    EXPECT_EQ(common::ResourceModule(), GetModuleHandleW(nullptr));
}

TEST(Strings, AreCutToTheBufferAndAlwaysTerminated) {
    common::LoadLanguageModule(GetModuleHandleW(nullptr), nullptr, common::kNoLanguageModule);
    wchar_t buffer[256];
    for (auto& c : buffer) c = L'#';
    common::LoadStr(IDS_TEST_LONG, buffer, 255);
    EXPECT_EQ(wcslen(buffer), 254u);
    EXPECT_EQ(buffer[255], L'#') << "nothing is written past the buffer";
    EXPECT_EQ(buffer[0], L'a');

    wchar_t small[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_STREQ(common::LoadStr(9999, small, 4), L"") << "a missing string is empty";
    EXPECT_STREQ(common::LoadStr(IDS_TEST_TEXT, small, 1), L"");

    const wchar_t* shared = common::LoadStrShared(IDS_TEST_LONG);
    EXPECT_EQ(wcslen(shared), 254u);
    EXPECT_EQ(common::LoadStrShared(IDS_TEST_TEXT), shared) << "one shared buffer";
    EXPECT_STREQ(shared, L"built-in");
    common::UnloadLanguageModule();
}

} // namespace
