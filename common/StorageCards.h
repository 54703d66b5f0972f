// Storage-card enumeration (the network folder, which the device lists among the cards, is skipped).
#pragma once

#include "handles/UniqueHandle.h"
#include "vshell/Types.h"

namespace common {

// INVALID_HANDLE_VALUE when there is no card; close with CloseStorageCards.
HANDLE FirstStorageCard(CeFindData* data);
BOOL NextStorageCard(HANDLE find, CeFindData* data);
void CloseStorageCards(HANDLE find);

struct StorageCardFindTraits {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle find) noexcept { CloseStorageCards(find); }
};
using UniqueStorageCardFind = platform::UniqueHandle<StorageCardFindTraits>;

} // namespace common
