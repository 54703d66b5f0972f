// Thread priorities of the device (0 highest .. 255 lowest, 251 normal) on Win32's scale.
#pragma once

#include <windows.h>

namespace platform {

constexpr int kDevicePriorityNormal = 251;

int ToWin32Priority(int devicePriority);
bool SetDeviceThreadPriority(HANDLE thread, int devicePriority);

} // namespace platform
