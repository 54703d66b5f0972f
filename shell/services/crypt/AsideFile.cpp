// Moving an existing file aside and settling it.
#include "AsideFile.h"
#include "device/Device.h"
#include "vshell/Types.h"

#include <wchar.h>

namespace shell {
namespace {

// Four characters: ".$" and two digits. The length check adds them to the target's length, so a
// target too long to take the suffix is refused before anything is changed.
constexpr size_t kSuffixChars = 4; // ".$" and two digits
constexpr uint32_t kSettableAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

// SetFileAttributes takes only these bits, and 0 would mean nothing: "normal" is then spelled out.
DWORD Settable(uint32_t attributes) {
    // Only read-only, hidden, system and archive pass. When none of them is set, the result is
    // FILE_ATTRIBUTE_NORMAL rather than 0.
    const DWORD settable = attributes & kSettableAttributes;
    return settable ? settable : FILE_ATTRIBUTE_NORMAL;
}

// A failed wrapper may leave the last error at 0. The fallback stops that 0 from being reported as
// success by a caller that treats 0 as done.
uint32_t LastErrorOr(uint32_t fallback) {
    const DWORD error = GetLastError();
    return error ? error : fallback;
}

} // namespace

// Eight characters hold ".$", two digits and the terminator. Byte 10 gives ".$0A".
std::wstring AsideSuffix(uint8_t byte) {
    wchar_t suffix[8];
    swprintf(suffix, 8, L".$%02X", static_cast<unsigned>(byte));
    return suffix;
}

AsideFile::~AsideFile() {
    if (Pending()) Settle(false, false);
}

uint32_t AsideFile::MoveAside(const wchar_t* target, uint32_t attributes, std::minstd_rand& random) {
    // A file still aside from an earlier call is put back first (or left under its name), so that
    // its state is not overwritten below.
    if (Pending()) Settle(false, false);
    if (!target || !target[0]) return ERROR_INVALID_PARAMETER;
    const std::wstring path = target;
    if (path.size() + kSuffixChars > static_cast<size_t>(kMaxPath)) return ERROR_FILENAME_EXCED_RANGE;
    const bool readOnly = (attributes & kAttrReadOnly) != 0;
    if (readOnly && !platform::DevSetAttributes(target, Settable(attributes & ~kAttrReadOnly)))
        return LastErrorOr(ERROR_ACCESS_DENIED);
    // An odd stride walks all 256 bytes once from any start: random names, and an end to the search.
    const unsigned start = random() % 256;
    // Indices wrap through the uint8_t cast. With start 250 and stride 3, the names are 250, 253,
    // 0, 3, and so on.
    const unsigned stride = (random() % 256) | 1;
    uint32_t error = ERROR_ALREADY_EXISTS;
    for (unsigned i = 0; i < 256; ++i) {
        const std::wstring temporary = path + AsideSuffix(static_cast<uint8_t>(start + i * stride));
        if (platform::DevMoveFile(target, temporary.c_str())) {
            m_target = path;
            m_temporary = temporary;
            m_attributes = attributes;
            return 0;
        }
        const DWORD moveError = GetLastError();
        // A taken name moves on to the next byte. Any other failure ends the search with that
        // error.
        if (moveError == ERROR_ALREADY_EXISTS || moveError == ERROR_FILE_EXISTS) continue;
        error = moveError ? moveError : ERROR_ACCESS_DENIED;
        break;
    }
    // The target was not moved, so its read-only attribute comes back.
    if (readOnly) platform::DevSetAttributes(target, Settable(attributes));
    return error;
}

bool AsideFile::Settle(bool succeeded, bool discardNew) {
    if (!Pending()) return true;
    // The copies are taken before the members are cleared, so that nothing is pending after any
    // return below, even a failed one.
    const std::wstring target = m_target, temporary = m_temporary;
    const uint32_t attributes = m_attributes;
    m_target.clear();
    m_temporary.clear();
    if (succeeded) return platform::DevDeleteFile(temporary.c_str()) != FALSE;

    // A new file that resists deletion gets a second try after its attributes are cleared.
    if (discardNew && platform::DevPathExists(target.c_str()) && !platform::DevDeleteFile(target.c_str())) {
        // The writer may have left its file read-only.
        platform::DevSetAttributes(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        platform::DevDeleteFile(target.c_str());
    }
    // The name is still occupied, so the old file stays under the temporary name.
    if (platform::DevPathExists(target.c_str())) return false;
    if (!platform::DevMoveFile(temporary.c_str(), target.c_str())) return false;
    // Only a read-only file had its attributes changed by MoveAside.
    if (attributes & kAttrReadOnly) platform::DevSetAttributes(target.c_str(), Settable(attributes));
    return true;
}

} // namespace shell
