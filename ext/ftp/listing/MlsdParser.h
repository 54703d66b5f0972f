// The reader of one line of an MLSD reply (machine listings: "fact=value;...; name"). Sizes are
// exact and times are UTC, so no guessing is needed; servers that offer MLSD get it in place of LIST.
#pragma once

#include "listing/ListParser.h"

namespace ftp {

// 1 when the line names an entry of the listed folder, 0 when it is malformed or names the folder
// itself or its parent (type=cdir, type=pdir). A link (type=OS.unix=slink...) is neither a directory
// nor a file, as in the Unix layout.
int ParseMlsdLine(ListEntry* entry, const char* line, size_t length);

} // namespace ftp
