// Storage cards through the flash-card enumeration.
#include "StorageCards.h"
#include "NetworkFolder.h"
#include "flashcard/FlashCard.h"

namespace common {
namespace {

// Compares the card name, case-insensitively, with the network folder name from its second
// character on.
bool IsNetworkFolder(const CeFindData& data) { return _wcsicmp(data.name, NetworkFolderName() + 1) == 0; }

} // namespace

HANDLE FirstStorageCard(CeFindData* data) {
    platform::UniqueFlashCardFind find(platform::FindFirstFlashCard(data));
    if (!find) return INVALID_HANDLE_VALUE;
    // When the first entry is the network folder, the next card takes its place. If there is none,
    // `find` closes the search on return.
    if (IsNetworkFolder(*data) && !NextStorageCard(find.Get(), data)) return INVALID_HANDLE_VALUE;
    // The caller owns the handle from here on and closes it with CloseStorageCards.
    return find.Detach();
}

// Skips every network-folder entry and returns FALSE when the enumeration runs out.
BOOL NextStorageCard(HANDLE find, CeFindData* data) {
    while (platform::FindNextFlashCard(find, data))
        if (!IsNetworkFolder(*data)) return TRUE;
    return FALSE;
}

void CloseStorageCards(HANDLE find) {
    if (find != INVALID_HANDLE_VALUE) platform::FlashCardClose(find);
}

} // namespace common
