// A worker thread that waits for events posted to it and handles them one at a time. It is stopped
// by a flag and an event and waited for; it is terminated only as the last resort of Close.
// Posted events wait in a queue guarded by a critical section, and are handled in the order they
// were posted; the state word is read by both threads.
// A derived class calls Close in its own destructor: the thread must not run its handlers while the
// derived part is being destroyed.
#pragma once

#include "handles/UniqueHandle.h"

#include <windows.h>

#include <deque>

namespace common {

class WorkerThread {
public:
    // State word: bits 24-27 the state, bit 28 alive, bit 29 stop requested.
    enum State : DWORD { kStarting = 1, kWaiting = 2, kRunningEvent = 3, kLeaving = 5 };
    static constexpr DWORD kAlive = 1u << 28;
    static constexpr DWORD kStopRequested = 1u << 29;

    WorkerThread();
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the thread at a device priority (0..255). With a null procedure the thread runs
    // InitInstance, Run and ExitInstance; otherwise procedure(argument).
    bool Start(int priority, LPTHREAD_START_ROUTINE procedure = nullptr, void* argument = nullptr,
               DWORD stackFlags = 0);
    // Hands an event to the thread; events posted while it is busy wait their turn, none is lost.
    void Post(WPARAM a, LPARAM b, LPARAM c);
    // Events posted and not yet taken by the thread.
    size_t Pending();
    // Asks the thread to stop and waits up to `waitMs` (in 100 ms steps) for a running event to end.
    // True when the thread is no longer inside an event.
    bool Stop(DWORD waitMs);
    // Asks the thread to leave and waits 5000 ms; terminates it only when it is still alive then.
    void Close();

    DWORD StateWord() const { return m_state; }
    DWORD CurrentState() const { return (m_state >> 24) & 0xF; }
    bool IsAlive() const { return (m_state & kAlive) != 0; }
    bool StopRequested() const { return (m_state & kStopRequested) != 0; }
    HANDLE Handle() const { return m_thread.Get(); }

protected:
    virtual bool InitInstance() { return true; }
    // Waits for events and hands each to OnEvent until a stop request or a non-zero answer.
    virtual void Run();
    virtual void ExitInstance() {}
    virtual int OnEvent(WPARAM a, LPARAM b, LPARAM c) = 0;

private:
    static DWORD WINAPI ThreadMain(void* self);
    void SetState(DWORD state);

    platform::UniqueKernelHandle m_thread;
    DWORD m_threadId = 0;
    volatile DWORD m_state = 0;
    platform::UniqueKernelHandle m_startEvent;
    platform::UniqueKernelHandle m_wakeEvent;
    platform::UniqueKernelHandle m_doneEvent;
    platform::UniqueKernelHandle m_stopEvent;
    CRITICAL_SECTION m_lock;
    struct Event {
        WPARAM a;
        LPARAM b, c;
    };
    std::deque<Event> m_events;
};

} // namespace common
