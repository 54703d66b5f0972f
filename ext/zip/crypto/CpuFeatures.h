// What the processor offers beyond the x86-64 baseline, asked once with CPUID.
#pragma once

namespace zip {

bool CpuHasAesInstructions();
bool CpuHasShaInstructions();

} // namespace zip
