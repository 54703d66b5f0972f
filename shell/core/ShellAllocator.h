// The ShellAllocator singleton: the C runtime heap behind every item and string of the suite.
#pragma once

#include "vshell/Memory.h"

namespace shell {

ShellAllocator* TheAllocator();

} // namespace shell
