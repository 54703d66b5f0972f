// Applying a skin: the sections "[<name>]", "[<name>.Header]", "[<name>.Bar]" and "[<name>.HBar]"
// of the host's skin object set the slots of the list, header, vertical-bar and horizontal-bar
// tables. Known keys set their slot; unknown keys, and values that do not parse, change nothing.
#pragma once

#include "SkinColours.h"
#include "SkinValue.h"
#include "TouchListProtocol.h"

#include <string_view>

namespace shell {

struct SkinTables {
    SkinTable list = DefaultListTable();
    SkinTable header = DefaultHeaderTable();
    SkinTable verticalBar = DefaultBarTable();
    SkinTable horizontalBar = DefaultBarTable();
};

// The slot a key names in a list or header section, or in a bar section; -1 for a key the table
// does not know ("DefaultMode" is known to the list and sets nothing: -1 too).
int ListSlotForKey(std::string_view key);
int BarSlotForKey(std::string_view key);

// Reads the four sections of `name` ("ListControl" for the touch list). Returns the number of slots
// set.
int ApplySkin(TouchListSkin& skin, const char* name, SkinTables& tables, const SkinImageLoader& loader);

} // namespace shell
