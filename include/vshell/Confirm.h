// Confirmation requests and settings exchanged with the owner window and FilePromptInfo.
#pragma once

#include "vshell/Types.h"

// Confirmation flags, in requests and answers.
constexpr uint32_t CF_DELETE = 0x1;
constexpr uint32_t CF_OVERWRITE = 0x2;
constexpr uint32_t CF_RESUME = 0x4;               // the target is a smaller, partial copy
constexpr uint32_t CF_NOT_RECYCLABLE = 0x8;       // delete: the file cannot go to the recycle bin, so
                                                  // it would be deleted for good (always asked)
constexpr uint32_t CF_MULTIPLE = 0x800000;
constexpr uint32_t CF_RECYCLE = 0x1000000;        // delete into the recycle bin (in: preset; out: choice)
constexpr uint32_t CF_ROM = 0x10000000;
constexpr uint32_t CF_READONLY = 0x20000000;
constexpr uint32_t CF_NONEMPTY = 0x40000000;
constexpr uint32_t CF_NO_RECYCLE_CHOICE = 0x80000000;
constexpr uint32_t CF_CANCEL_ALL = 0xFFFFFFFF;    // answer: cancel everything

// Passed by pointer to the host (WM_SHELL_CONFIRM) and to FilePromptInfo::Confirm
// (32 bytes in the 32-bit layout; a reader uses the find-data pointers only when size covers them).
struct ConfirmRequest {
    uint32_t size;
    uint32_t request;            // CF_* of the question; a delete dialog writes CF_RECYCLE back
    uint32_t answer;             // in: accepted-for-all mask; out: flags the answer applies to for all
    const wchar_t* subject;      // existing target (overwrite) or the item (delete)
    const wchar_t* source;       // source path (overwrite) or null
    uint16_t kind;               // kind word of the items; the engine passes 0x10
    const CeFindData* subjectData;
    const CeFindData* sourceData;
};

// Supplied by the host window on WM_SHELL_GETCONFIRMSETTINGS; the host keeps owning it.
struct ConfirmSettings {
    uint32_t confirmNonEmptyFolder;
    uint32_t confirmOverwrite;
    uint32_t confirmDelete;
    uint32_t confirmProtected;   // read-only and ROM items
    uint32_t permanentDelete;    // non-zero: deletes never use the recycle bin
};
static_assert(sizeof(ConfirmSettings) == 20, "ConfirmSettings is five u32 booleans");
