// Flash-card enumeration over the configured storage-card folders.
#include "flashcard/FlashCard.h"
#include "device/Device.h"

#include <new>
#include <string>
#include <vector>

namespace platform {
namespace {

// The state behind a find handle: the card names, read once by FindFirstFlashCard, and the index
// of the next name to try. The HANDLE given out is a pointer to this object.
struct CardList {
    std::vector<std::wstring> names;
    size_t next = 0;
};

// Fills `data` with the next card that exists as a folder.
bool NextExisting(CardList* list, CeFindData* data) {
    while (list->next < list->names.size()) {
        // The index moves on before the check, so a name that is missing or is not a folder is
        // skipped and never tried again.
        const std::wstring path = L"\\" + list->names[list->next++];
        if (DevFindFirstEntry(path.c_str(), data) && (data->attributes & kAttrDirectory)) return true;
    }
    // Running out of names is reported as ERROR_NO_MORE_FILES, and FindFirstFlashCard passes this
    // on when no card exists at all.
    SetLastError(ERROR_NO_MORE_FILES);
    return false;
}

} // namespace

HANDLE FindFirstFlashCard(CeFindData* data) {
    auto* list = new (std::nothrow) CardList;
    if (!list) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    list->names = StorageCardNames();
    if (!NextExisting(list, data)) {
        // When there is no card, the list is freed here, so the caller gets INVALID_HANDLE_VALUE
        // and has nothing to close.
        delete list;
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(list);
}

BOOL FindNextFlashCard(HANDLE find, CeFindData* data) {
    if (!find || find == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Any handle other than null or INVALID_HANDLE_VALUE must be one returned by
    // FindFirstFlashCard.
    return NextExisting(reinterpret_cast<CardList*>(find), data);
}

BOOL FlashCardClose(HANDLE find) {
    if (!find || find == INVALID_HANDLE_VALUE) return FALSE;
    delete reinterpret_cast<CardList*>(find);
    return TRUE;
}

} // namespace platform
