// What the name dialogs accept: the checks of a name the user typed, and the rename's extension.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <string>

namespace shell {

// Characters of the longest name the dialogs give back (a path component of the device).
constexpr size_t kMaxNameChars = 259;

// Why a name was refused: a message of the shell (with its text) or an error code (its text).
struct NameProblem {
    UINT messageId = 0; // IDS_NAME_EMPTY or IDS_NAME_BAD_CHARACTERS, else 0
    uint32_t code = 0;  // 123 (the system's "syntax is not correct") when the message is 0
    explicit operator bool() const { return messageId != 0 || code != 0; }
};

// Trims blanks (0x20 only) from both ends of `name` and checks it for an item of namespace `kind`
// (the kind word) that is a folder or not. Registry values take any name; registry keys any but one
// with "\"; every other namespace stores files, so a name there must be one the platform stores
// as it is (no "." or "..", control characters, trailing dots, devices), with `extension` added
// as the rename will add it (null: none).
NameProblem CheckName(std::wstring* name, uint16_t kind, bool folder, const wchar_t* extension = nullptr);

// `name` with "." and `extension` after it, the name cut so that the whole fits kMaxNameChars; the
// name alone when there is no extension.
std::wstring WithExtension(const std::wstring& name, const wchar_t* extension);

} // namespace shell
