/*
 * Forwards CMutex calls to its recursive mutex; MutexGuard locks on construction and unlocks on
 * destruction, so it must not outlive the mutex.
 */
#include "engine/core/Mutex.h"

namespace vyk {

CMutex::CMutex() = default;

CMutex::~CMutex() = default;

void CMutex::lock() {
    m_mutex.lock();
}

void CMutex::unlock() {
    m_mutex.unlock();
}

bool CMutex::tryLock() {
    return m_mutex.try_lock();
}

MutexGuard::MutexGuard(CMutex& mutex) : m_mutex(mutex) {
    m_mutex.lock();
}

MutexGuard::~MutexGuard() {
    m_mutex.unlock();
}

}  // namespace vyk
