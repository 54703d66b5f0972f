// Checks of names typed into the name dialogs.
#include "NameRules.h"
#include "ShellResources.h"
#include "device/FileNames.h"
#include "vshell/Items.h"

namespace shell {
namespace {

// Compared with the kind word after masking with kKindTypeMask.
constexpr uint16_t kRegistryType = 0x20;
constexpr uint32_t kErrInvalidName = 123;

} // namespace

NameProblem CheckName(std::wstring* name, uint16_t kind, bool folder, const wchar_t* extension) {
    NameProblem problem;
    // Only 0x20 counts as a blank, so tabs stay; a name of blanks alone becomes empty and is
    // refused with IDS_NAME_EMPTY.
    const size_t first = name->find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        name->clear();
        problem.messageId = IDS_NAME_EMPTY;
        return problem;
    }
    *name = name->substr(first, name->find_last_not_of(L' ') - first + 1);
    if ((kind & kKindTypeMask) == kRegistryType) {
        // Values are named freely; a key's name would be read as a path.
        if (folder && name->find(L'\\') != std::wstring::npos) problem.code = kErrInvalidName;
        return problem;
    }
    // Checked before the length, so bad characters get a message of their own.
    if (name->find_first_of(L"/\\:*?\"<>|") != std::wstring::npos) {
        problem.messageId = IDS_NAME_BAD_CHARACTERS;
        return problem;
    }
    // The length is checked without the extension, storability with it.
    if (name->size() > kMaxNameChars || !platform::IsStorableName(WithExtension(*name, extension)))
        problem.code = kErrInvalidName;
    return problem;
}

std::wstring WithExtension(const std::wstring& name, const wchar_t* extension) {
    // A null or empty extension leaves the name as it is, not even cut.
    if (!extension || !extension[0]) return name;
    const std::wstring tail = std::wstring(L".") + extension;
    // For example, "txt" gives ".txt" (4 characters), so the name is cut to 255 and the whole is
    // 259.
    if (tail.size() >= kMaxNameChars) return name.substr(0, kMaxNameChars);
    return name.substr(0, kMaxNameChars - tail.size()) + tail;
}

} // namespace shell
