// Texts for error codes (VShellGetErrorString).
#pragma once

#include <stdint.h>

namespace shell {

// The string resource of a code the shell explains itself, or 0.
unsigned ErrorStringId(uint32_t code);

} // namespace shell
