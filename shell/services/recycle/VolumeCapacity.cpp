// Volume sizes for the bins' limits.
#include "VolumeCapacity.h"
#include "device/Device.h"

#include <utility>

namespace shell {
namespace {

std::function<uint64_t(const std::wstring&)> g_override;

} // namespace

uint64_t VolumeCapacity(const std::wstring& folder) {
    if (g_override) return g_override(folder);
    ULARGE_INTEGER available, total, free;
    if (!platform::DevFreeSpace(folder.c_str(), &available, &total, &free)) return 0;
    return total.QuadPart;
}

uint64_t BinLimit(uint64_t capacity, uint32_t percentage) {
    if (percentage > 100) percentage = 100;
    // capacity * percentage could pass 2^64 for the largest volumes: split it at the hundreds.
    return capacity / 100 * percentage + capacity % 100 * percentage / 100;
}

ScopedVolumeCapacity::ScopedVolumeCapacity(std::function<uint64_t(const std::wstring& folder)> capacity)
    : m_previous(std::exchange(g_override, std::move(capacity))) {}

ScopedVolumeCapacity::~ScopedVolumeCapacity() {
    g_override = std::move(m_previous);
}

} // namespace shell
