#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/core/RefCounted.h"

namespace vyk {

constexpr int32_t kThreadPriorityLowest = 1;
constexpr int32_t kThreadPriorityHighest = 2;

// One worker thread with a priority. Start and join it from one controlling thread; run() runs on
// the new thread. A subclass that overrides run() must join() in its own destructor, because the
// base destructor's join comes after the subclass part is gone.
class CThread : public virtual IRefCounted {
public:
    using StartFunction = void (*)(void* argument);

    explicit CThread(StartFunction startFunction = nullptr, void* argument = nullptr);
    ~CThread() override;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Calls the start function with its argument when one is set.
    virtual void run();

    // False when a thread exists (still running or not yet joined) or cannot be created.
    bool start();
    // 1 lowest, 2 highest, anything else normal. Stored for the next start; when a thread runs it
    // is applied at once. Returns whether it was applied (raising the priority needs privilege).
    bool setPriority(int32_t priority);
    // Waits for the thread without time limit; nothing when there is none.
    void join();

    int32_t getPriority() const;
    // Set when run() has returned; cleared by start().
    bool isFinished() const;

private:
    void threadMain();
    bool applyPriorityLocked();

    std::thread m_thread;
    StartFunction m_startFunction;
    void* m_startArgument;
    bool m_finished = false;
    int32_t m_priority = 0;

    // Guards the fields below and m_finished. The worker's kernel thread id is only used while
    // the worker holds off exiting, so a finished thread's recycled id is never reniced.
    mutable std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    int m_tid = 0;  // 0 when no worker is alive
    bool m_tidPublished = false;
    bool m_released = false;
};

// Suspends the calling thread for ms milliseconds, resuming after signal interruptions.
// Zero or a negative value returns at once.
void sleepMs(int32_t ms);

}  // namespace vyk
