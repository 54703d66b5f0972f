// What the name dialogs accept, on one table per rule.
#include "NameRules.h"
#include "ShellResources.h"
#include "TestSupport.h"
#include "vshell/Items.h"

#include <gtest/gtest.h>

using namespace shell;

namespace {

// Item kinds as CheckName takes them: the file and FTP kinds share the file-system rules in the
// table below, while the two registry kinds follow their own.
constexpr uint16_t kFile = 0x10;
constexpr uint16_t kFtp = 0x30;
constexpr uint16_t kRegistryKey = 0x22;
constexpr uint16_t kRegistryValue = 0x23;

// message is the resource id of a refusal text and code a platform error code; 0 means none, and
// no row sets both.
struct NameCase {
    const wchar_t* typed;
    uint16_t kind;
    bool folder;
    const wchar_t* extension;
    UINT message;
    uint32_t code;
    const wchar_t* kept; // the name after trimming
};

// CheckName trims blanks in place before judging, so "     " becomes empty and is refused as
// empty, and "com1 " is judged as "com1". A trailing dot is refused on its own but accepted with
// an extension, because the stored name then ends with the extension.
TEST(NameRules, RefuseWhatCannotBeStoredAndTrimBlanks) {
    const NameCase cases[] = {
        {L"report", kFile, false, nullptr, 0, 0, L"report"},
        {L"  spaced name  ", kFile, false, nullptr, 0, 0, L"spaced name"},
        {L"a.b", kFile, false, L"txt", 0, 0, L"a.b"},
        {L"数据 2009", kFtp, true, nullptr, 0, 0, L"数据 2009"},
        {L"", kFile, false, nullptr, IDS_NAME_EMPTY, 0, L""},
        {L"     ", kFile, false, nullptr, IDS_NAME_EMPTY, 0, L""},
        {L"a/b", kFile, false, nullptr, IDS_NAME_BAD_CHARACTERS, 0, L"a/b"},
        {L"what?", kFtp, false, nullptr, IDS_NAME_BAD_CHARACTERS, 0, L"what?"},
        {L"pipe|", kFile, true, nullptr, IDS_NAME_BAD_CHARACTERS, 0, L"pipe|"},
        // What the platform would store under another name, read as a path, or open as a device.
        {L".", kFile, true, nullptr, 0, 123, L"."},
        {L"..", kFtp, true, nullptr, 0, 123, L".."},
        {L"tab\there", kFile, false, nullptr, 0, 123, L"tab\there"},
        {L"trailing.", kFile, false, nullptr, 0, 123, L"trailing."},
        {L"con", kFile, false, nullptr, 0, 123, L"con"},
        {L"com1 ", kFile, false, L"log", 0, 123, L"com1"},
        {L"trailing.", kFile, false, L"txt", 0, 0, L"trailing."}, // "trailing..txt" is stored as it is
        // The registry: values take any name, keys any without "\".
        {L"a/b:c*", kRegistryValue, false, nullptr, 0, 0, L"a/b:c*"},
        {L"a\\b", kRegistryValue, false, nullptr, 0, 0, L"a\\b"},
        {L"a/b", kRegistryKey, true, nullptr, 0, 0, L"a/b"},
        {L"a\\b", kRegistryKey, true, nullptr, 0, 123, L"a\\b"},
        {L"   ", kRegistryValue, false, nullptr, IDS_NAME_EMPTY, 0, L""},
    };
    // name is a copy because CheckName writes the trimmed name back through the pointer.
    for (const auto& c : cases) {
        std::wstring name = c.typed;
        const NameProblem problem = CheckName(&name, c.kind, c.folder, c.extension);
        EXPECT_EQ(problem.messageId, c.message) << testing_support::Narrow(c.typed);
        EXPECT_EQ(problem.code, c.code) << testing_support::Narrow(c.typed);
        EXPECT_EQ(name, c.kept) << testing_support::Narrow(c.typed);
    }
}

// An empty or null extension adds nothing. A name already at kMaxNameChars is cut so that name,
// dot and extension fill exactly kMaxNameChars, and an extension longer than any name can carry
// leaves the name as it was.
TEST(NameRules, TheExtensionIsKeptAndTheWholeFits) {
    EXPECT_EQ(WithExtension(L"a.b", L"txt"), L"a.b.txt");
    EXPECT_EQ(WithExtension(L"README", L""), L"README") << "no extension: nothing is appended";
    EXPECT_EQ(WithExtension(L"README", nullptr), L"README");
    const std::wstring longest(kMaxNameChars, L'x');
    const std::wstring kept = WithExtension(longest, L"jpeg");
    EXPECT_EQ(kept.size(), kMaxNameChars);
    EXPECT_EQ(kept.substr(kept.size() - 5), L".jpeg");
    EXPECT_EQ(WithExtension(L"short", std::wstring(300, L'e').c_str()), L"short")
        << "an extension no name can carry";
}

} // namespace
