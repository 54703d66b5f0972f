// One table name per path. Names made safe for Win32 can meet: "trail" and "trail.", "A.txt" and
// "a.txt", a file "a" and a folder "a\". Lookups would find only one of them and an extraction
// would write one over the other, so every path is given to one entry only.
#pragma once

#include "archive/EntryTable.h"

namespace zip {

// On the sorted table (folders synthesized): of several folders of one name the first in the
// directory stays and the others, which hold nothing of their own, go; a file whose name is taken
// by an earlier file or by a folder is listed as "name (2).ext", "name (3).ext" and so on. Only the
// table changes: the stored names stay as they are. ZIP_E_STRUCTURE when such a name would be
// longer than kMaxNameLength. The table is sorted again.
Status MakeNamesUnique(EntryTable* table);

} // namespace zip
