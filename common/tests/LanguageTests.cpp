// Language modules and string lookup.
#include "CommonTestResources.h"
#include "Language.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads IDS_TEST_TEXT into a 64-character local buffer and copies it into a wstring before the
// buffer goes out of scope.
std::wstring Text() {
    wchar_t buffer[64];
    return common::LoadStr(IDS_TEST_TEXT, buffer, 64);
}

// The user's interface language as the cases set it, in place of the desktop's.
LANGID g_ui = 0x0409;
// Installed as the language source in SetUp, so each case decides the "desktop" language through
// g_ui.
LANGID UiLanguage() {
    return g_ui;
}

// inUse may differ from the text's language: when the built-in texts are shown, LanguageId still
// reports the chosen language.
struct LanguageCase {
    DWORD langId;        // 0: no LangID value
    const wchar_t* path; // module path below the program's folder
    LANGID builtIn;
    LANGID ui; // the user's interface language
    const wchar_t* expected;
    LANGID inUse; // what LanguageId() reports
};

class LanguageModules : public testing::TestWithParam<LanguageCase> {
  protected:
    void SetUp() override { common::SetUiLanguageSource(UiLanguage); }
    // Unloads the module and removes the language source so that later tests see neither.
    void TearDown() override {
        common::UnloadLanguageModule();
        common::SetUiLanguageSource(nullptr);
    }
    testing_support::TestRegistry registry;
};

TEST_P(LanguageModules, FollowTheSettingElseTheDesktopsLanguageElseTheBuiltInTexts) {
    const LanguageCase c = GetParam();
    g_ui = c.ui;
    // LangID is written under Software\Vendra\Tests, the key named after the "Tests" argument,
    // only when the case gives one.
    if (c.langId) registry.SetDword(L"Software\\Vendra\\Tests", L"LangID", c.langId);
    common::LoadLanguageModule(GetModuleHandleW(nullptr), L"Tests", c.path, c.builtIn);
    EXPECT_EQ(Text(), c.expected);
    EXPECT_EQ(common::LanguageId(), c.inUse);
}

// From the rows: 0x10804 is used as 0x0804, so only the low 16 bits count. 0x1004 (Singapore) and
// 0x0809 map to the main variants 0x0804 and 0x0409, while 0x0c04 does not reach 0x0804. A path
// ending in ".dll" finds the English module where the bare path does not.
INSTANTIATE_TEST_SUITE_P(
    Table, LanguageModules,
    testing::Values(
        // A LangID value wins over the desktop's language; a missing module falls back to English,
        // then to the built-in texts.
        LanguageCase{0x0804, L"Lang\\Both", 0x0409, 0x0409, L"中文", 0x0804},
        LanguageCase{0x0804, L"Lang\\OnlyEnglish", 0x0409, 0x0804, L"built-in", 0x0804},
        LanguageCase{0x0804, L"Lang\\OnlyEnglish", 0x0804, 0x0409, L"built-in", 0x0804},
        LanguageCase{0x0804, L"Lang\\OnlyEnglish.dll", 0x0411, 0x0804, L"English only", 0x0804},
        LanguageCase{0x0804, L"Lang\\None", 0x0411, 0x0409, L"built-in", 0x0804},
        LanguageCase{0x0409, L"Lang\\Both", 0x0804, 0x0804, L"English", 0x0409},
        LanguageCase{0x0409, L"Lang\\Both", 0x0409, 0x0804, L"built-in", 0x0409},
        LanguageCase{0x10804, L"Lang\\Both", 0x0409, 0x0409, L"中文", 0x0804},
        // Without LangID: the module of the desktop's language, or of its language's main variant...
        LanguageCase{0, L"Lang\\Both", 0x0804, 0x0409, L"English", 0x0409},
        LanguageCase{0, L"Lang\\Both", 0x0804, 0x0809, L"English", 0x0409},
        LanguageCase{0, L"Lang\\Both", 0x0409, 0x0804, L"中文", 0x0804},
        LanguageCase{0, L"Lang\\Both", 0x0409, 0x1004, L"中文", 0x0804}, // Singapore: Simplified
        // ...else the built-in texts: the desktop speaks them, or no module of its language is there.
        LanguageCase{0, L"Lang\\Both", 0x0804, 0x0804, L"built-in", 0x0804},
        LanguageCase{0, L"Lang\\Both", 0x0804, 0x0407, L"built-in", 0x0804},
        LanguageCase{0, L"Lang\\Both", 0x0409, 0x0c04, L"built-in", 0x0409},
        LanguageCase{0, L"Lang\\None", 0x0804, 0x0409, L"built-in", 0x0804},
        LanguageCase{0, L"Lang\\OnlyEnglish", 0x0411, 0x0804, L"built-in", 0x0411}));

// The environment value "0804" selects Chinese over the registry's 0x0409, so it is read as
// hexadecimal.
TEST(Language, TheEnvironmentStandsForTheSettingAndWinsOverIt) {
    testing_support::TestRegistry registry;
    registry.SetDword(L"Software\\Vendra\\Tests", L"LangID", 0x0409);
    SetEnvironmentVariableW(L"VSHELL_LANGID_Tests", L"0804");
    common::LoadLanguageModule(GetModuleHandleW(nullptr), L"Tests", L"Lang\\Both", 0x0411);
    EXPECT_EQ(Text(), L"中文");
    SetEnvironmentVariableW(L"VSHELL_LANGID_Tests", L"not a number");
    common::LoadLanguageModule(GetModuleHandleW(nullptr), L"Tests", L"Lang\\Both", 0x0411);
    // An unreadable variable is ignored and the registry's 0x0409 applies again.
    EXPECT_EQ(Text(), L"English") << "a value that is no number is not there";
    // The variable is cleared so that later tests go by the registry alone.
    SetEnvironmentVariableW(L"VSHELL_LANGID_Tests", nullptr);
    common::UnloadLanguageModule();
}

TEST(Language, NoModuleIsLoadedWhenAskedNot) {
    testing_support::TestRegistry registry;
    registry.SetDword(L"Software\\Vendra\\Tests", L"LangID", 0x0804);
    // With kNoLanguageModule the program's own module serves resources, yet the LangID setting is
    // still reported.
    common::LoadLanguageModule(GetModuleHandleW(nullptr), L"Tests", common::kNoLanguageModule, 0x0409);
    EXPECT_EQ(common::ResourceModule(), GetModuleHandleW(nullptr));
    EXPECT_EQ(common::LanguageId(), 0x0804);
    common::UnloadLanguageModule();
}

TEST(Language, ReloadingWithAnotherLanguageSwitchesTheTexts) {
    testing_support::TestRegistry registry;
    // Each load replaces the module loaded before it, so the texts switch on every pass.
    for (DWORD id : {0x0804u, 0x0409u, 0x0804u}) {
        registry.SetDword(L"Software\\Vendra\\Tests", L"LangID", id);
        common::LoadLanguageModule(GetModuleHandleW(nullptr), L"Tests", L"Lang\\Both", 0x0411);
        EXPECT_EQ(Text(), id == 0x0804 ? L"中文" : L"English");
    }
    common::UnloadLanguageModule();
    EXPECT_EQ(common::ResourceModule(), GetModuleHandleW(nullptr));
}

// The buffer is filled with '#' so any write past the given size would show.
TEST(Strings, AreCutToTheBufferAndAlwaysTerminated) {
    common::LoadLanguageModule(GetModuleHandleW(nullptr), nullptr, common::kNoLanguageModule);
    wchar_t buffer[256];
    for (auto& c : buffer)
        c = L'#';
    // With size 255 at most 254 characters and a terminator are written, which fills indexes 0 to
    // 254 and leaves index 255 untouched.
    common::LoadStr(IDS_TEST_LONG, buffer, 255);
    EXPECT_EQ(wcslen(buffer), 254u);
    EXPECT_EQ(buffer[255], L'#') << "nothing is written past the buffer";
    EXPECT_EQ(buffer[0], L'a');

    wchar_t small[4] = {L'x', L'x', L'x', L'x'};
    // A missing id and a size of 1 both leave just a terminator.
    EXPECT_STREQ(common::LoadStr(9999, small, 4), L"") << "a missing string is empty";
    EXPECT_STREQ(common::LoadStr(IDS_TEST_TEXT, small, 1), L"");

    // Both calls return the same buffer, so the second call overwrites the first string; shared
    // ends up holding the later text, "built-in".
    const wchar_t* shared = common::LoadStrShared(IDS_TEST_LONG);
    EXPECT_EQ(wcslen(shared), 254u);
    EXPECT_EQ(common::LoadStrShared(IDS_TEST_TEXT), shared) << "one shared buffer";
    EXPECT_STREQ(shared, L"built-in");
    common::UnloadLanguageModule();
}

} // namespace
