// The one rule for names that become file names, on one table: what Win32 would store under
// another name, open as a device or read as a path must not pass.
#include "TestSupport.h"
#include "device/FileNames.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the name, whether IsStorableName must accept it, and whether IsDeviceName
// must report it as a device; every row marked as a device is also marked not storable.
struct NameCase {
    const wchar_t* name;
    bool storable;
    bool device;
};

TEST(FileNames, OnlyPlainNamesOfFilesPass) {
    // The rows come in three groups. First, names that must pass, including near-misses of device
    // names such as "com10", "con_" and " con". Second, names refused for their form: empty, dot
    // names, separators, a drive colon, a tab, wildcard and quote characters, and a trailing dot
    // or space. Third, device names in any case, with an extension, with spaces before the dot, or
    // with a superscript digit after COM or LPT.
    const NameCase cases[] = {
        {L"a", true, false},          {L"a.txt", true, false},      {L"a b", true, false},
        {L"..a", true, false},        {L"cone.d", true, false},     {L"nul-file", true, false},
        {L"com10", true, false},      {L"comA", true, false},       {L"数据", true, false},
        {L"a.b.c", true, false},      {L" con", true, false},       {L"con_", true, false},
        {L"", false, false},          {L".", false, false},         {L"..", false, false},
        {L"a\\b", false, false},      {L"a/b", false, false},       {L"c:x", false, false},
        {L"a\tb", false, false},      {L"a<b", false, false},       {L"a|b", false, false},
        {L"what?", false, false},     {L"star*", false, false},     {L"quote\"", false, false},
        {L"trail.", false, false},    {L"blank ", false, false},    {L"NUL", false, true},
        {L"nul.txt", false, true},    {L"Con", false, true},        {L"con.d", false, true},
        {L"aux.tar.gz", false, true}, {L"COM1", false, true},       {L"lpt9.log", false, true},
        {L"com0", false, true},       {L"conin$", false, true},     {L"CONOUT$.x", false, true},
        {L"prn", false, true},        {L"con .txt", false, true},   {L"COM1 .log", false, true},
        {L"nul   .a.b", false, true}, {L"LPT\u00B9", false, true},  {L"com\u00B3.txt", false, true},
    };
    for (const auto& c : cases) {
        // Both checks run for every row, and each failure message carries the narrowed name, so a
        // failing row can be identified.
        EXPECT_EQ(platform::IsStorableName(c.name), c.storable) << testing_support::Narrow(c.name);
        EXPECT_EQ(platform::IsDeviceName(c.name), c.device) << testing_support::Narrow(c.name);
    }
}

} // namespace
