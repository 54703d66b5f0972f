// Entry names between the archive's bytes and UTF-16, and the rules that keep them harmless.
//
// Stored names come from whoever made the archive. Before a name reaches the table it is made
// safe to use as a relative Win32 path: separators become backslashes; empty components,
// components of dots and spaces only ("." and ".." among them), a leading drive ("C:") and leading
// separators are dropped; control characters and : < > " | ? * become '_'; trailing dots and
// spaces of a component are dropped (Win32 drops them itself, so "a." would open "a"); a component
// whose base name is a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, with any
// extension) gets a leading '_'. Names longer than kMaxNameLength characters or deeper than
// kMaxDepth levels are refused.
#pragma once

#include "archive/ZipStatus.h"

#include <string>
#include <string_view>

namespace zip {

// Code pages an archive can be told to use for names without the UTF-8 flag.
constexpr uint32_t kCodePageAnsi = 0;
constexpr uint32_t kCodePageOem = 1;
constexpr uint32_t kCodePageUtf8 = 65001;

// The Win32 code page (CP_ACP, CP_OEMCP, CP_UTF8) of an archive's code page.
uint32_t SystemCodePage(uint32_t codePage);

constexpr size_t kMaxNameLength = 1023;
constexpr int kMaxDepth = 64;

// How the bytes of a stored name are to be read.
enum class NameEncoding : uint8_t {
    CodePage,    // the archive's code page
    Utf8IfValid, // UTF-8 when the bytes are strictly valid UTF-8, else the archive's code page
    Utf8,
};

// The host system of a header's "version made by" (its high byte) that stores names as the file
// system's bytes: UTF-8 on any Unix of today, whatever the tool that wrote the archive.
constexpr uint8_t kHostUnix = 3;

// The encoding of a header's name: UTF-8 with flag bit 11; made on Unix, UTF-8 where the
// bytes are valid UTF-8 (the tools there store the names as they are, without the flag); otherwise
// (DOS, Windows, NTFS and every other host) the archive's code page.
NameEncoding EncodingOf(uint16_t flags, uint16_t versionMadeBy);

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF, no sequence cut short.
// A code page's bytes are rarely all of that by chance.
bool IsStrictUtf8(const char* bytes, size_t length);

// Decodes stored name bytes (up to the first zero byte) as `encoding` says and makes the result
// safe. `folder` tells whether the stored name ended with a separator. An empty result is left empty
// (the caller names such entries). ZIP_E_STRUCTURE when the name exceeds the bounds.
Status DecodeName(const char* bytes, size_t length, uint32_t codePage, NameEncoding encoding,
                  std::wstring* name, bool* folder);

// Makes a UTF-16 path safe in the same way (used for stored names and exposed for tests).
std::wstring NeutralizeName(std::wstring_view name, bool* folder);

// A name a caller gives for a new or renamed entry is accepted only when it is already safe and
// within the bounds; kErrBadName otherwise, kErrNameTooLong beyond the bounds.
Status CheckNewName(std::wstring_view name);

// Encodes a table name (backslashes become '/') for writing: in the archive's code page when
// `preferUtf8` is false and every character has a form there, otherwise in UTF-8 (`utf8` true).
Status EncodeName(std::wstring_view name, uint32_t codePage, bool preferUtf8, std::string* bytes, bool* utf8);

} // namespace zip
