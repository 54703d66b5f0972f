// Worker thread.
#include "WorkerThread.h"
#include "threads/Priority.h"

namespace common {

// The start event is manual-reset. The wake event auto-resets, so one wait consumes it. The done
// event starts signalled, so Stop succeeds at once while no event runs. The stop event is
// manual-reset and stays set until the next Start.
WorkerThread::WorkerThread()
    : m_startEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_wakeEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_doneEvent(CreateEventW(nullptr, TRUE, TRUE, nullptr)), m_stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    InitializeCriticalSection(&m_lock);
}

WorkerThread::~WorkerThread() {
    if (m_thread) Close();
    DeleteCriticalSection(&m_lock);
}

void WorkerThread::SetState(DWORD state) {
    // The other thread may set the stop bit at any time: change the state bits without losing it.
    auto* word = reinterpret_cast<volatile LONG*>(&m_state);
    for (;;) {
        const LONG before = *word;
        // Keeps every bit outside 24-27. With the alive and stop bits set and state 2, writing 3
        // gives 0x33000000. The loop retries when the other thread changed the word in between.
        const LONG after = static_cast<LONG>((static_cast<DWORD>(before) & ~(0xFu << 24)) | (state << 24));
        if (InterlockedCompareExchange(word, after, before) == before) return;
    }
}

bool WorkerThread::Start(int priority, LPTHREAD_START_ROUTINE procedure, void* argument, DWORD stackFlags) {
    // A second Start while a thread is held fails without touching anything.
    if (m_thread) return false;
    ResetEvent(m_stopEvent.Get());
    // Marks the thread alive before it exists and clears the stop bit, so IsAlive holds as soon as
    // Start returns true.
    m_state = kAlive | (kStarting << 24);
    // The thread is created suspended so that its priority is set before it runs. Of stackFlags,
    // only the reservation flag is passed on, and a size of 0 gives the default stack.
    m_thread.Reset(CreateThread(nullptr, 0, procedure ? procedure : ThreadMain, procedure ? argument : this,
                                CREATE_SUSPENDED | (stackFlags & STACK_SIZE_PARAM_IS_A_RESERVATION), &m_threadId));
    if (!m_thread) {
        m_state = 0;
        return false;
    }
    platform::SetDeviceThreadPriority(m_thread.Get(), priority);
    ResumeThread(m_thread.Get());
    return true;
}

DWORD WINAPI WorkerThread::ThreadMain(void* self) {
    auto* worker = static_cast<WorkerThread*>(self);
    SetEvent(worker->m_startEvent.Get());
    OutputDebugStringW(L"InitInstance\n");
    // Run happens only when InitInstance succeeds; the leaving state and ExitInstance follow
    // either way.
    if (worker->InitInstance()) worker->Run();
    worker->SetState(kLeaving);
    worker->ExitInstance();
    OutputDebugStringW(L"ExitInstance\n");
    // Clears only the alive bit, so a pending stop request stays visible.
    InterlockedAnd(reinterpret_cast<volatile LONG*>(&worker->m_state), ~static_cast<LONG>(kAlive));
    return 0;
}

void WorkerThread::Run() {
    // The stop event comes first, because when both events are set the wait reports the lowest
    // index.
    const HANDLE waits[2] = {m_stopEvent.Get(), m_wakeEvent.Get()};
    for (;;) {
        SetState(kWaiting);
        // The 1000 ms timeout re-checks the stop flag even when neither event is set.
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, 1000);
        if (StopRequested() || woke == WAIT_OBJECT_0) break;
        if (woke != WAIT_OBJECT_0 + 1) continue;
        // Everything posted so far, one event at a time.
        for (;;) {
            EnterCriticalSection(&m_lock);
            if (m_events.empty()) {
                LeaveCriticalSection(&m_lock);
                break;
            }
            // The event is copied before the pop, because front returns a reference into the
            // queue.
            const Event event = m_events.front();
            m_events.pop_front();
            // Busy before the stop flag is looked at again: a Stop that comes now waits for the
            // event, one that came before finds the flag and the event never starts.
            ResetEvent(m_doneEvent.Get());
            SetState(kRunningEvent);
            LeaveCriticalSection(&m_lock);
            if (StopRequested()) {
                SetEvent(m_doneEvent.Get());
                return;
            }
            const int answer = OnEvent(event.a, event.b, event.c);
            SetEvent(m_doneEvent.Get());
            if (answer != 0 || StopRequested()) return;
        }
    }
}

void WorkerThread::Post(WPARAM a, LPARAM b, LPARAM c) {
    EnterCriticalSection(&m_lock);
    m_events.push_back({a, b, c});
    LeaveCriticalSection(&m_lock);
    // Signalled after the lock is left. One wake covers every event queued before the thread
    // drains the queue.
    SetEvent(m_wakeEvent.Get());
}

size_t WorkerThread::Pending() {
    EnterCriticalSection(&m_lock);
    // Read under the lock, because the worker pops from the queue at the same time.
    const size_t pending = m_events.size();
    LeaveCriticalSection(&m_lock);
    return pending;
}

bool WorkerThread::Stop(DWORD waitMs) {
    InterlockedOr(reinterpret_cast<volatile LONG*>(&m_state), static_cast<LONG>(kStopRequested));
    SetEvent(m_stopEvent.Get());
    // Polls the done event every 100 ms. A waitMs of 250 checks at 0, 100, 200 and 300 ms before
    // returning false, and 0 checks once.
    for (DWORD waited = 0;; waited += 100) {
        if (WaitForSingleObject(m_doneEvent.Get(), 0) == WAIT_OBJECT_0) {
            OutputDebugStringW(L"StopThreadFunc STOPPED\n");
            return true;
        }
        if (waited >= waitMs) return false;
        Sleep(100);
    }
}

void WorkerThread::Close() {
    if (!m_thread) return;
    OutputDebugStringW(L"CloseThread [STARTED]\n");
    // Only sets the stop request; the actual wait is on the thread handle below.
    Stop(0);
    if (WaitForSingleObject(m_thread.Get(), 5000) == WAIT_TIMEOUT) {
        // The last resort: a thread that ignored its stop request for five seconds.
        OutputDebugStringW(L"CloseThread [TERMINATED]\n");
        TerminateThread(m_thread.Get(), 1);
        WaitForSingleObject(m_thread.Get(), INFINITE);
    }
    m_thread.Reset();
    // Clears the state, so IsAlive is false and Start may run again.
    m_state = 0;
}

} // namespace common
