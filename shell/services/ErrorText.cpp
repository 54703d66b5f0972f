// The table of the codes the shell explains itself; others are the system's.
#include "ErrorText.h"
#include "ShellResources.h"
#include "recycle/RecycleBin.h"

// The table below holds raw resource ids, so this check breaks the build if the resource numbers
// move; 20049 is left out of the table because it is the fallback text for codes nobody explains.
static_assert(IDS_ERROR_UNKNOWN == 20049, "the error texts end with the unknown one");

namespace shell {
namespace {

// One row per code; several codes can share one text, as 8 and 14 both give 20006.
struct CodeText {
    uint32_t code;
    unsigned id;
};

// Searched in order, and a lookup takes the first row whose code matches; the last two rows are
// the recycle bin's own codes with named resources.
const CodeText kTexts[] = {
    {2, 20000},
    {3, 20001},
    {4, 20002},
    {5, 20003},
    {6, 20004},
    {7, 20005},
    {8, 20006},
    {14, 20006},
    {15, 20007},
    {16, 20008},
    {18, 20009},
    {19, 20010},
    {20, 20011},
    {21, 20012},
    {22, 20013},
    {26, 20014},
    {29, 20015},
    {30, 20016},
    {32, 20017},
    {38, 20018},
    {996, 20018},
    {39, 20019},
    {112, 20019},
    {50, 20020},
    {67, 20021},
    {80, 20022},
    {82, 20023},
    {85, 20024},
    {86, 20025},
    {111, 20026},
    {123, 20027},
    {144, 20028},
    {145, 20029},
    {146, 20030},
    {147, 20031},
    {161, 20032},
    {167, 20033},
    {170, 20034},
    {183, 20035},
    {206, 20036},
    {208, 20037},
    {267, 20038},
    {1200, 20039},
    {1202, 20040},
    {1203, 20041},
    {1222, 20042},
    {1223, 20043},
    {2250, 20044},
    {2404, 20045},
    {12004, 20046},
    {12005, 20046},
    {12006, 20047},
    {12007, 20048},
    {12008, 20050},
    {kErrRecycleBinBusy, IDS_RECYCLE_BIN_BUSY},
    {kErrRecycleBinIndex, IDS_RECYCLE_BIN_INDEX},
};

} // namespace

// A linear scan over the table; 0 means the shell has no text of its own and the caller asks the
// system instead.
unsigned ErrorStringId(uint32_t code) {
    for (const CodeText& entry : kTexts)
        if (entry.code == code) return entry.id;
    return 0;
}

} // namespace shell

#include "Language.h"
#include "vshell/Exports.h"

#include <string.h>

// The answer is always 0, and the text comes from three places in order: the shell's table, then
// the system's message table, then the unknown-error text.
extern "C" HRESULT VShellGetErrorString(uint32_t code, wchar_t* buffer, uint32_t size) {
    // Without a buffer of at least one character nothing can be written; the answer is still 0.
    if (!buffer || size == 0) return 0;
    // Starts the buffer as an empty string before any attempt to fill it.
    buffer[0] = 0;
    if (const unsigned id = shell::ErrorStringId(code)) {
        common::LoadStr(id, buffer, static_cast<int>(size));
        return 0;
    }
    // The code is passed as the message id, with language 0 leaving the choice to the system;
    // `size` counts characters, and inserts are ignored because no arguments are given.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        buffer, size, nullptr);
    // A length of 0 means the system has no text for this code either.
    if (length == 0) {
        common::LoadStr(IDS_ERROR_UNKNOWN, buffer, static_cast<int>(size));
        return 0;
    }
    // The system's texts end with a line break.
    for (DWORD end = length; end > 0 && (buffer[end - 1] == L'\n' || buffer[end - 1] == L'\r'); --end) buffer[end - 1] = 0;
    return 0;
}
