// Storage-card enumeration (the network folder, which the device lists among the cards, is skipped).
#pragma once

#include "vshell/Types.h"

namespace common {

// INVALID_HANDLE_VALUE when there is no card; close with CloseStorageCards.
HANDLE FirstStorageCard(CeFindData* data);
BOOL NextStorageCard(HANDLE find, CeFindData* data);
void CloseStorageCards(HANDLE find);

} // namespace common
