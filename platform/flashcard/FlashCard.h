// Stand-in for the device's flash-card enumeration: lists the storage-card folders of the device
// root (the `StorageCards` setting) that exist, each as its find data with attribute 0x110.
#pragma once

#include "handles/UniqueHandle.h"
#include "vshell/Types.h"

namespace platform {

// INVALID_HANDLE_VALUE (last error 18) when there is no card. Close with FlashCardClose.
HANDLE FindFirstFlashCard(CeFindData* data);
BOOL FindNextFlashCard(HANDLE find, CeFindData* data);
BOOL FlashCardClose(HANDLE find);

struct FlashCardFindTraits {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle find) noexcept { FlashCardClose(find); }
};
using UniqueFlashCardFind = UniqueHandle<FlashCardFindTraits>;

} // namespace platform
