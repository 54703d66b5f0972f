// The three kinds of index strip (CreateIndexStrip picks one).
#pragma once

#include "IndexStrip.h"

namespace shell {

IndexStrip* CreateLetterStrip(StripHost& host);
IndexStrip* CreateDateStrip(StripHost& host);
IndexStrip* CreateSizeStrip(StripHost& host);

} // namespace shell
