// Compiled (never run) by the 32-bit toolchain: the contract headers at their documented widths.
static_assert(sizeof(void*) == 4, "this check runs with the 32-bit compiler");
#include "../contract/Layout.inc"
