// Names of the hidden temporary files that file-system writes go into beside their targets (see
// FileStream.h): "~vw", the writing process's id and the 32-bit fold of its start time (8
// hexadecimal digits each), 4 more for each try, and ".tmp", e.g. "~vw0000011C9F03C2E10A3B.tmp".
// Short enough to fit wherever the target's name fits in all but the deepest folders; the owner in
// the name lets a listing of the folder remove what a process that ended left behind.
#pragma once

#include <stdint.h>
#include <string>

namespace shell {

// A new name for this process's next write.
std::wstring NewWriteTemporaryName();
// The short form where the full one does not fit: "~vw" and 8 hexadecimal digits, e.g.
// "~vw9F03C2E1.tmp", without the owner.
std::wstring NewShortWriteTemporaryName();

// Whether `name` is exactly such a name; its owner's pid and folded start time when it is.
bool ParseWriteTemporaryName(const wchar_t* name, uint32_t* pid, uint32_t* foldedStart);

// True when `name` is such a name of a process that has provably ended: the file is a leftover.
bool IsLeftoverWriteTemporary(const wchar_t* name);

} // namespace shell
