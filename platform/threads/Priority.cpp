// The device's eight application priorities 248..255 map one to one onto Win32's; everything above
// them (the real-time range) is time-critical.
#include "threads/Priority.h"

namespace platform {

int ToWin32Priority(int devicePriority) {
    static const int kMapping[8] = {THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_HIGHEST,
                                    THREAD_PRIORITY_ABOVE_NORMAL,  THREAD_PRIORITY_NORMAL,
                                    THREAD_PRIORITY_BELOW_NORMAL,  THREAD_PRIORITY_LOWEST,
                                    THREAD_PRIORITY_LOWEST,        THREAD_PRIORITY_IDLE};
    if (devicePriority < 248) return THREAD_PRIORITY_TIME_CRITICAL;
    if (devicePriority > 255) return THREAD_PRIORITY_IDLE;
    return kMapping[devicePriority - 248];
}

bool SetDeviceThreadPriority(HANDLE thread, int devicePriority) {
    return SetThreadPriority(thread, ToWin32Priority(devicePriority)) != FALSE;
}

} // namespace platform
