#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/RefCounted.h"

namespace vyk {

// The engine clock: real time in milliseconds from the monotonic counter and, on top of it, a
// virtual time that stands still while the clock is stopped. Stops nest. All times are unsigned
// 32-bit milliseconds and wrap after about 49.7 days; differences stay correct across the wrap.
class CTimer : public IRefCounted {
public:
    // Returns real time in milliseconds; lets tests drive the clock.
    using RealTimeSource = std::function<uint32_t()>;

    CTimer();
    // An empty source means the monotonic counter.
    explicit CTimer(RealTimeSource source);
    ~CTimer() override;

    uint32_t getRealTime() const;
    // Samples the real time; the virtual time moves only here.
    void refresh();
    // The virtual time as of the last refresh.
    uint32_t getTime() const;
    void stop();
    void start();
    bool isStopped() const { return m_stopCount > 0; }

private:
    // The monotonic counter; ticks per second.
    struct PerformanceClock {
        int64_t frequency = 0;
        bool available = false;
    };

    PerformanceClock m_clock;
    int32_t m_stopCount = 0;
    uint32_t m_runStart = 0;
    uint32_t m_accumulated = 0;
    uint32_t m_lastRead = 0;
    RealTimeSource m_source;
};

}  // namespace vyk
