// The shell core linked into a test program: its module-wide objects are made once, as the library's
// load would make them. VSHELL_TEST_LANGID (hexadecimal, e.g. 0409) picks the language module, as the
// LangID setting does for the library; the gallery runs the GUI tests in each language this way.
// Without it the tests see the built-in Chinese texts whatever the desktop's language is.
#include "ShellModule.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

class ShellModuleEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        wchar_t language[16] = L"0804";
        if (!GetEnvironmentVariableW(L"VSHELL_TEST_LANGID", language, 16) || !language[0])
            lstrcpyW(language, L"0804");
        // The setting is read while the module attaches; a private registry keeps it from others.
        testing_support::TestRegistry registry;
        registry.SetDword(L"Software\\Vendra\\Shell", L"LangID", wcstoul(language, nullptr, 16));
        shell::AttachModule(GetModuleHandleW(nullptr));
    }
    void TearDown() override { shell::DetachModule(); }
};

const testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new ShellModuleEnvironment);

} // namespace
