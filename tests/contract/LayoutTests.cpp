// The record layouts are checked when this file compiles; the identifiers are checked at run time.
#include "Layout.inc"

#include <gtest/gtest.h>

namespace {

TEST(Layout, UserInterfaceIdentifiersAreAllOnesThenZerosThenTheNumber) {
    const GUID id = UiObjectId(kUiFilePromptInfo);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&id);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], 0xFF);
    for (int i = 4; i < 15; ++i) EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(bytes[15], 7);
}

TEST(Layout, IdentifierMatchingComparesAllSixteenBytes) {
    GUID id = UiObjectId(kUiColumnProvider);
    EXPECT_TRUE(IsUiObjectId(&id, kUiColumnProvider));
    EXPECT_FALSE(IsUiObjectId(&id, kUiContextMenu));
    EXPECT_FALSE(IsUiObjectId(nullptr, kUiColumnProvider));
    id.Data2 = 1;
    EXPECT_FALSE(IsUiObjectId(&id, kUiColumnProvider));
}

} // namespace
