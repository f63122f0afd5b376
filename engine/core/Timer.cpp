/*
 * Real time comes from the injected source when one is set, otherwise from the monotonic clock,
 * and otherwise from the kernel tick count. Virtual time is m_accumulated plus the span from
 * m_runStart to the last refresh sample. stop() folds the running span into m_accumulated, and
 * start() begins a new span only when the outermost stop is undone.
 */
#include "engine/core/Timer.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/times.h>
#include <unistd.h>
#endif
#include <time.h>

#include <utility>

namespace vyk {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// Milliseconds since an arbitrary start, from the kernel's tick count.
uint32_t tickCountMs() {
#ifdef _WIN32
    return static_cast<uint32_t>(GetTickCount64());
#else
    struct tms unused;
    const int64_t ticks = static_cast<int64_t>(times(&unused));
    const int64_t ticksPerSecond = sysconf(_SC_CLK_TCK);
    // A non-positive tick rate would mean dividing by zero, so the time reads as 0 instead.
    if (ticksPerSecond <= 0) return 0;
    // Whole seconds and the remainder are scaled apart: 250 ticks at 100 per second give 2 * 1000
    // + 50 * 1000 / 100 = 2500.
    return static_cast<uint32_t>(ticks / ticksPerSecond * 1000 +
                                 ticks % ticksPerSecond * 1000 / ticksPerSecond);
#endif
}

}  // namespace

CTimer::CTimer() : CTimer(RealTimeSource()) {}

CTimer::CTimer(RealTimeSource source) : m_source(std::move(source)) {
    struct timespec resolution;
    // Only the call's success matters here; the frequency is fixed at one tick per nanosecond to
    // match tv_nsec.
    if (clock_getres(CLOCK_MONOTONIC, &resolution) == 0) {
        m_clock.frequency = kNanosecondsPerSecond;
        m_clock.available = true;
    }
    // Both marks start from the same sample, so getTime() starts at 0.
    m_runStart = m_lastRead = getRealTime();
}

CTimer::~CTimer() = default;

uint32_t CTimer::getRealTime() const {
    if (m_source) return m_source();
    struct timespec now;
    if (m_clock.available && clock_gettime(CLOCK_MONOTONIC, &now) == 0) {
        // Seconds and nanoseconds are scaled apart: counter x 1000 in one 64-bit product would
        // overflow after about 106 days of uptime with a nanosecond counter.
        const int64_t ms = static_cast<int64_t>(now.tv_sec) * 1000 +
                           static_cast<int64_t>(now.tv_nsec) * 1000 / m_clock.frequency;
        return static_cast<uint32_t>(ms);
    }
    return tickCountMs();
}

void CTimer::refresh() {
    m_lastRead = getRealTime();
}

uint32_t CTimer::getTime() const {
    if (isStopped()) return m_accumulated;
    // Unsigned subtraction keeps the span correct across the 32-bit wrap: 5 - 4294967291 gives 10.
    return m_accumulated + (m_lastRead - m_runStart);
}

void CTimer::stop() {
    if (m_stopCount == 0) m_accumulated += m_lastRead - m_runStart;
    ++m_stopCount;
}

void CTimer::start() {
    // A start without a matching stop is ignored, so the count never goes below zero.
    if (m_stopCount <= 0) return;
    --m_stopCount;
    if (m_stopCount == 0) m_runStart = m_lastRead = getRealTime();
}

}  // namespace vyk
