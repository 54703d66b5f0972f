// The shell core linked into a test program: its module-wide objects are made once, as the library's
// load would make them.
#include "ShellModule.h"

#include <gtest/gtest.h>

namespace {

class ShellModuleEnvironment : public testing::Environment {
public:
    void SetUp() override { shell::AttachModule(GetModuleHandleW(nullptr)); }
    void TearDown() override { shell::DetachModule(); }
};

const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ShellModuleEnvironment);

} // namespace
