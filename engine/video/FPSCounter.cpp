#include "engine/video/FPSCounter.h"

#include <cmath>
#include <limits>

namespace vyk {

namespace {

constexpr uint32_t kMeasuringWindowMs = 1500;

// count per second over elapsed milliseconds, rounded up. The products are formed in single
// precision, so the rounding matches what the counter has always reported.
float perSecond(uint32_t count, float reciprocal) {
    return std::ceil(static_cast<float>(count) * 1000.0f * reciprocal);
}

}  // namespace

void CFPSCounter::registerFrame(uint32_t now, uint32_t primitives) {
    m_primitivesTotal += primitives;
    m_primitivesInWindow += primitives;
    ++m_framesInWindow;
    m_primitivesLastFrame = primitives;

    // Unsigned, so a window that spans the clock's wrap still measures correctly.
    const uint32_t elapsed = now - m_windowStart;
    if (elapsed < kMeasuringWindowMs) return;

    const float reciprocal = 1.0f / static_cast<float>(elapsed);
    // The counts are bounded by the window, but a float beyond the target range would be
    // undefined to convert, so the results are capped.
    const float fps = perSecond(m_framesInWindow, reciprocal);
    m_fps = fps >= static_cast<float>(std::numeric_limits<int32_t>::max())
                ? std::numeric_limits<int32_t>::max()
                : static_cast<int32_t>(fps);
    const float primitivesPerSecond = perSecond(m_primitivesInWindow, reciprocal);
    m_primitivesPerSecond = primitivesPerSecond >= 4294967296.0f
                                ? std::numeric_limits<uint32_t>::max()
                                : static_cast<uint32_t>(primitivesPerSecond);

    m_windowStart = now;
    m_framesInWindow = 0;
    m_primitivesInWindow = 0;
}

}  // namespace vyk
