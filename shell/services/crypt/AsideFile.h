// An existing file that is about to be replaced by a file someone else writes, kept under a temporary
// name until the new file is known to be complete: put back when the writer fails, deleted when it
// succeeds. Device paths; the platform's file wrappers do the work.
#pragma once

#include <stdint.h>

#include <random>
#include <string>

namespace shell {

class AsideFile {
  public:
    AsideFile() = default;
    // A file still aside is put back when its name is free; otherwise it stays under the temporary
    // name (never deleted: it may be the only copy of something).
    ~AsideFile();
    AsideFile(const AsideFile&) = delete;
    AsideFile& operator=(const AsideFile&) = delete;

    // Renames `target` (whose attributes are `attributes`) to the target path followed by ".$" and two
    // upper-case hexadecimal digits. The byte is drawn from `random`; each of the 256 names is tried at
    // most once, so the search always ends. A read-only target loses that attribute first, so that it
    // can be deleted once replaced. Returns 0 when the file is aside, else an error and the target is as
    // it was (attributes included): 206 when the temporary name would be longer than 259 characters,
    // 183 when all 256 names are taken, or the rename's error.
    uint32_t MoveAside(const wchar_t* target, uint32_t attributes, std::minstd_rand& random);

    bool Pending() const { return !m_temporary.empty(); }
    const std::wstring& TemporaryPath() const { return m_temporary; }

    // Once the new file is written. On success the old file is deleted. On failure the new file at
    // the target's name is deleted (unless `discardNew` is false: then the old file is put back only
    // when the name is free) and the old file gets its name and attributes back. False when the old
    // file could not be dealt with; it then stays under the temporary name. Nothing is pending after.
    bool Settle(bool succeeded, bool discardNew = true);

  private:
    std::wstring m_target;
    std::wstring m_temporary;
    uint32_t m_attributes = 0;
};

// The temporary name's suffix for `byte`: ".$" and two upper-case hexadecimal digits.
std::wstring AsideSuffix(uint8_t byte);

} // namespace shell
