#pragma once

#include <mutex>

#include "engine/core/RefCounted.h"

namespace vyk {

// The engine's lock. Re-entrant: the owning thread may lock it again and must unlock it as
// many times as it locked it.
class CMutex : public IRefCounted {
public:
    CMutex();
    ~CMutex() override;
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    void lock();
    void unlock();
    // Locks when no other thread holds the mutex; true when it is now held by this thread.
    bool tryLock();

private:
    std::recursive_mutex m_mutex;
};

// Holds a CMutex locked for its own lifetime.
class MutexGuard {
public:
    explicit MutexGuard(CMutex& mutex);
    ~MutexGuard();
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    CMutex& m_mutex;
};

}  // namespace vyk
