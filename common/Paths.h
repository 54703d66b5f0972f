// Path helpers. Device paths use "\"; http and https locations use "/".
#pragma once

#include <windows.h>

namespace common {

// The part after the last separator, or null when there is none.
const wchar_t* FileNameOf(const wchar_t* path);
// folder + separator + name, with one separator where either side has one; an empty name gives the
// folder with a trailing separator. False (and an empty buffer) when it does not fit.
bool JoinPath(wchar_t* buffer, size_t size, const wchar_t* folder, const wchar_t* name);
// A name starting with "\" is a whole path; otherwise it replaces the last component of `path`.
// False (and an empty result) when the result would reach MAX_PATH characters.
bool ReplaceFileName(wchar_t* out, const wchar_t* path, const wchar_t* name);
// The file's size; 0xFFFFFFFF when it is missing or does not fit in 32 bits.
DWORD GetFileSize32(const wchar_t* path);
// The folder holds at least one folder.
bool HasSubfolders(const wchar_t* path);
// Moves or renames a file or folder, replacing an existing file at the target. The target is
// replaced in one step where the platform can; between volumes the source is copied and removed only
// after its copy is complete, so that a failure never loses data. False when anything failed (a
// source that could not be removed after its copy included) and for a folder moved into itself.
bool MoveOrRename(const wchar_t* from, const wchar_t* to);

} // namespace common
