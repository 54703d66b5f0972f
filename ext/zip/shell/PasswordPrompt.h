// The password for encrypted entries being read: asked of the host first, then of the person.
//
// The host's owner window gets the registered message kPasswordMessageName before any dialog is
// shown, so that a host without a screen (a terminal) can answer from its own settings and nothing
// waits for a click. wParam is 0 at the first prompt and 1 after a wrong password; lParam points at
// a PasswordRequest, valid during the send. The owner answers:
//   0                   not answered: the "Enter password" dialog is shown
//   kPasswordEntered    `password` holds the password (not empty)
//   kPasswordCancelled  no password: the read ends as cancelled (12000)
// `remember` starts as the archive's remember flag; the owner may change it.
#pragma once

#include <stdint.h>
#include <windows.h>

namespace zipshell {

class ArchiveFile;

constexpr wchar_t kPasswordMessageName[] = L"VZipShell.Password";
constexpr LRESULT kPasswordEntered = 1;
constexpr LRESULT kPasswordCancelled = 2;
constexpr uint32_t kPasswordChars = 64; // 63 characters and the terminator

struct PasswordRequest {
    uint32_t size;            // sizeof(PasswordRequest)
    const wchar_t* archive;   // the archive's path
    const wchar_t* entry;     // the entry's path inside it
    wchar_t password[kPasswordChars];
    uint32_t remember;        // non-zero: the archive keeps the password after its last use
};

// Asks for the password of `entry` and stores it (and the remember flag) in the archive object.
// `again` after a wrong one. Returns false when nobody gave one.
bool AskPassword(HWND owner, ArchiveFile* archive, const wchar_t* entry, bool again);

} // namespace zipshell
