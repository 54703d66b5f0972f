// The flash-card enumeration stand-in.
#include "flashcard/FlashCard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects every card in enumeration order. The owner closes the find when it returns. When the
// first find fails, the owner holds the invalid value and closes nothing, so the last error that
// find set is still there for the caller to read.
std::vector<std::wstring> Cards() {
    std::vector<std::wstring> names;
    CeFindData data;
    const platform::UniqueFlashCardFind find(platform::FindFirstFlashCard(&data));
    if (!find) return names;
    do {
        // Each card's attributes must include both the directory bit and the temporary bit.
        EXPECT_EQ(data.attributes & (kAttrDirectory | kAttrTemporary), kAttrDirectory | kAttrTemporary);
        names.push_back(data.name);
    } while (platform::FindNextFlashCard(find.Get(), &data));
    return names;
}

TEST(FlashCards, ListsTheConfiguredCardsThatExist) {
    testing_support::TestRegistry registry;
    testing_support::TempDevice device;
    EXPECT_TRUE(Cards().empty());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    device.MakeFolder(L"\\Storage Card");
    EXPECT_EQ(Cards(), (std::vector<std::wstring>{L"Storage Card"}));
    device.MakeFolder(L"\\CF");
    device.WriteFile(L"\\USB", "a file, not a card");
    // "Missing" has no folder and "USB" is a file, so both are dropped; the result follows the
    // order of the setting.
    registry.SetMultiString(L"Software\\Vendra\\Device", L"StorageCards", {L"Missing", L"CF", L"USB", L"Storage Card"});
    EXPECT_EQ(Cards(), (std::vector<std::wstring>{L"CF", L"Storage Card"}));
}

} // namespace
