#include "engine/core/Thread.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "engine/core/Logger.h"

namespace vyk {

namespace {

// Nice values for the three priorities. Lowering the nice value below the current one needs
// privilege on Linux, so "highest" (and returning to "normal") may fail.
constexpr int kNiceLowest = 19;
constexpr int kNiceHighest = -10;
constexpr int kNiceNormal = 0;

int niceForPriority(int32_t priority) {
    switch (priority) {
        case kThreadPriorityLowest:
            return kNiceLowest;
        case kThreadPriorityHighest:
            return kNiceHighest;
        default:
            return kNiceNormal;
    }
}

}  // namespace

CThread::CThread(StartFunction startFunction, void* argument)
    : m_startFunction(startFunction), m_startArgument(argument) {}

CThread::~CThread() {
    join();
    // Only when the last reference was dropped on the worker itself: it cannot be waited for.
    if (m_thread.joinable()) m_thread.detach();
}

void CThread::run() {
    if (m_startFunction) m_startFunction(m_startArgument);
}

bool CThread::start() {
    if (m_thread.joinable()) return false;

    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_tid = 0;
        m_tidPublished = false;
        m_released = false;
    }
    try {
        m_thread = std::thread(&CThread::threadMain, this);
    } catch (const std::system_error&) {
        getLogger()->logNarrow("Failed to create thread.", kLogError);
        return false;
    }

    // The worker waits until its priority is in place, so run() starts at the stored priority.
    std::unique_lock<std::mutex> lock(m_stateMutex);
    m_stateChanged.wait(lock, [this] { return m_tidPublished; });
    m_finished = false;
    applyPriorityLocked();
    m_released = true;
    m_stateChanged.notify_all();
    return true;
}

bool CThread::setPriority(int32_t priority) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_priority = priority;
    return applyPriorityLocked();
}

void CThread::join() {
    if (!m_thread.joinable()) return;
    // A thread cannot wait for itself.
    if (m_thread.get_id() == std::this_thread::get_id()) return;
    m_thread.join();
}

int32_t CThread::getPriority() const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_priority;
}

bool CThread::isFinished() const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_finished;
}

void CThread::threadMain() {
    {
        std::unique_lock<std::mutex> lock(m_stateMutex);
        m_tid = static_cast<int>(gettid());
        m_tidPublished = true;
        m_stateChanged.notify_all();
        m_stateChanged.wait(lock, [this] { return m_released; });
    }
    run();
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_tid = 0;
    m_finished = true;
}

bool CThread::applyPriorityLocked() {
    if (m_tid == 0) return false;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(m_tid), niceForPriority(m_priority)) == 0;
}

void sleepMs(int32_t ms) {
    if (ms <= 0) return;
    timespec remaining{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

}  // namespace vyk
