// The thread is the calling one: its pseudo-handle needs no closing.
#include "touch/RaisedPriority.h"

#include "threads/Priority.h"

namespace shell {

RaisedPriority::RaisedPriority(int devicePriority)
    : m_oldPriority(GetThreadPriority(GetCurrentThread())),
      m_raised(m_oldPriority != THREAD_PRIORITY_ERROR_RETURN &&
               platform::SetDeviceThreadPriority(GetCurrentThread(), devicePriority)) {}

RaisedPriority::~RaisedPriority() {
    if (m_raised) SetThreadPriority(GetCurrentThread(), m_oldPriority);
}

} // namespace shell
