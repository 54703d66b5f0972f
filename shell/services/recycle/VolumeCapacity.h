// The size of the volume a bin lies on, which its limit is a share of. The platform answers; tests
// put their own answer in its place so that limits can be tried without filling a disk.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

namespace shell {

// Total bytes of the volume that `folder` (a device path) lies on; 0 when nobody can tell.
uint64_t VolumeCapacity(const std::wstring& folder);

// The bytes a bin may hold: `percentage` (at most 100) of `capacity`, without overflow.
uint64_t BinLimit(uint64_t capacity, uint32_t percentage);

// For the lifetime of the object VolumeCapacity answers with `capacity` (one at a time; not for
// threads running side by side).
class ScopedVolumeCapacity {
  public:
    explicit ScopedVolumeCapacity(std::function<uint64_t(const std::wstring& folder)> capacity);
    ~ScopedVolumeCapacity();
    ScopedVolumeCapacity(const ScopedVolumeCapacity&) = delete;
    ScopedVolumeCapacity& operator=(const ScopedVolumeCapacity&) = delete;

  private:
    std::function<uint64_t(const std::wstring&)> m_previous;
};

} // namespace shell
